#pragma once
// The main window's own tables (shelltables.def) into the command registry.

#include <QHash>
#include <QString>

class TCommandRegistry;

// What the shell needs of its tables beyond the registry: which command
// shows or hides which toolbar and panel, and which shows which tool page.
struct TShellTables
{
    QHash<QString, QString> toolbarToggle;  // toolbar id -> command id
    QHash<QString, QString> panelToggle;    // panel id -> command id
    QHash<QString, QString> pageCommand;    // tool page id -> command id
};

TShellTables RegisterShellTables(TCommandRegistry &registry);
