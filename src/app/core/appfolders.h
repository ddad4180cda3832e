#pragma once
// Program-wide folders. All folder values end with "/".

#include <QString>

// The program's data folder: $KESTRIX_DATA_DIR, else <prefix>/share/kestrix
// beside an installed executable, else the data folder of the build or
// source tree.
QString ProgramFolder();

// The application-data folder ($XDG_CONFIG_HOME, default ~/.config), where
// the settings file lies.
QString AppDataFolder();

// The line break of multi-line texts the program builds (CR LF).
inline constexpr char16_t LineBreak[] = u"\r\n";
