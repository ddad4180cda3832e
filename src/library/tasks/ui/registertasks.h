#pragma once
// The task lists in the main window: the Todo, Bug and phpMyAdmin panels,
// the "Database Connections" page, the "ToDo && Bug" commands, phpMyAdmin,
// and the code manager's TODO and BUG reports into the inline pages.

class IMainServices;
class TCommandRegistry;

namespace kx::tasks {
class TTaskLists;

// Shows the phpMyAdmin address of the settings in the phpMyAdmin panel, or
// asks for it in the preferences when there is none.
void actLoadDB(IMainServices &services);
}

kx::tasks::TTaskLists *RegisterTasks(TCommandRegistry &registry, IMainServices &services);
