#pragma once
// The one place where the subsystems are plugged into the main window.

class IMainServices;
class TCommandRegistry;

// Runs every subsystem's registration function, after the shell's own tables
// and before the menus, toolbars and panels are built.
void RegisterSubsystems(TCommandRegistry &registry, IMainServices &services);
