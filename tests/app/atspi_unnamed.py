#!/usr/bin/python3
# Walks the accessibility tree of one application's window through AT-SPI, as a screen
# reader does, and prints every button, slider, check box, text field, drop-down and list
# that has no name. Usage: atspi_unnamed.py <application name> <window title>
# Exit status: 0 when all are named, 1 when some are not, 2 when the window is not found.
import sys
import time

import pyatspi

CHECKED = {
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_TOGGLE_BUTTON: "button",
    pyatspi.ROLE_SLIDER: "slider",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_TEXT: "text field",
    pyatspi.ROLE_ENTRY: "text field",
    pyatspi.ROLE_PASSWORD_TEXT: "text field",
    pyatspi.ROLE_SPIN_BUTTON: "text field",
    pyatspi.ROLE_COMBO_BOX: "drop-down",
    pyatspi.ROLE_TABLE: "list",
    pyatspi.ROLE_TREE_TABLE: "list",
    pyatspi.ROLE_TREE: "list",
}
# Their rows and cells are data, not controls.
NOT_ENTERED = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE,
               pyatspi.ROLE_LIST, pyatspi.ROLE_MENU}


def find_window(app_name, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != app_name:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def walk(node, path, seen, unnamed):
    for child in node:
        if child is None:
            continue
        role = child.getRole()
        if not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        where = path + "/" + child.getRoleName()
        if role in CHECKED:
            name = child.name or ""
            seen.append("%s %r" % (CHECKED[role], name))
            if not name.strip():
                unnamed.append(where)
        if role not in NOT_ENTERED:
            walk(child, where, seen, unnamed)


def main():
    app_name, title = sys.argv[1], sys.argv[2]
    window = None
    # The application registers with the bus a moment after its window shows.
    deadline = time.time() + 30
    while window is None and time.time() < deadline:
        window = find_window(app_name, title)
        if window is None:
            time.sleep(0.2)
    if window is None:
        print("window %r of %r not found" % (title, app_name))
        return 2
    seen, unnamed = [], []
    walk(window, title, seen, unnamed)
    for line in seen:
        print("seen:", line)
    for line in unnamed:
        print("unnamed:", line)
    return 1 if unnamed or not seen else 0


sys.exit(main())
