#pragma once

#include <QString>

// Loads Qt's own Chinese texts (standard dialogs, the text fields' context menus) into the
// application, whatever the system's language: the program speaks Chinese only. An empty folder is
// Qt's own translations folder. Returns
// false when the translation files are not installed; the program then runs with Qt's
// English texts, and the message boxes still name their buttons in Chinese.
bool InstallQtTranslations(const QString &folder = {});
