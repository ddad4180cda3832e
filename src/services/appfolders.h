#pragma once
// Program-wide folders. All folder values end with "/".

#include <QString>

// The program's data folder: $KESTRIX_DATA_DIR, else <prefix>/share/kestrix
// beside an installed executable, else the data folder of the build or
// source tree. It holds what the program ships: "res/", "libraries/",
// "tab.dat", the PHP catalogue.
QString ProgramFolder();
// The same for an executable in `executableFolder`, without the variable:
// the first of ../share/kestrix and ../data that holds the program's files,
// else the source tree's data folder.
QString ProgramFolderFrom(const QString &executableFolder);
// A file every program folder has.
inline constexpr char kProgramFolderMarker[] = "res/splash.jpg";

// The application-data folder ($XDG_CONFIG_HOME, default ~/.config), where
// the settings file lies.
QString AppDataFolder();

// The line break of multi-line texts the program builds (CR LF).
inline constexpr char16_t LineBreak[] = u"\r\n";
