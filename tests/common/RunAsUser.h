#pragma once

#include <QtGlobal>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// Root writes read-only files and folders regardless of their permissions; an operator does
// not. Tests of read-only storage call this first thing in main() so those cases fail the way
// they would for one.
inline void DropRootRights()
{
    if (geteuid() != 0)
        return;
    const passwd *nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        qFatal("cannot run as user nobody");
    qunsetenv("XDG_RUNTIME_DIR"); // root's, which Qt would refuse to use
}
