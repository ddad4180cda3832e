#pragma once
// Plugs the run, preview and outside tools into the main window: the Debug
// menu, the HTML Tidy sub-menu, the Page View sub-menu, the web-search
// toolbar and pop-up, the Debug panel, the document windows' view buttons
// and the start-up detection of outside programs.

class IMainServices;
class TCommandRegistry;
class TToolCommands;

// Returns the commands object (owned by the main window) for the
// subsystems that need it.
TToolCommands* RegisterTools(TCommandRegistry& registry, IMainServices& services);
