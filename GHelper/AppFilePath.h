#pragma once

#include <QString>

// The data folder (plan.dll, Config.ini, the lock) with its trailing separator, then fileName.
QString AppFilePath(const QString &fileName);
// The program sets the folder ChooseDataFolder gave once at start-up; tests and tools point it
// elsewhere. An empty text falls back to the executable's folder.
void SetAppFolder(const QString &folder);
QString AppFolder();
// Where the data lives: programFolder while this user may write there (a copied or portable
// program), else "quelmChimedeck" in the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share), which is created. The system's program folders never hold data.
QString ChooseDataFolder(const QString &programFolder);
