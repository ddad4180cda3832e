#pragma once
// The main window's commands on the active document: the Edit menu's
// editing commands, case and special characters, comments, indentation,
// bookmarks, matching tags and braces, Open File at Cursor and the inline
// todo and bug items.

#include <QString>

#include <functional>

class IMainServices;
class TCommandRegistry;

// Routines of the shell's utilities the commands use (the entity
// conversions live there, above this subsystem).
struct TDocumentCommandRoutines {
  std::function<QString(const QString&)> charsToHtmlEntities;
  std::function<QString(const QString&)> htmlEntitiesToChars;
};

void RegisterDocumentCommands(TCommandRegistry& registry, IMainServices& services,
                              const TDocumentCommandRoutines& routines);
