// Makes one change to the todo items and one to the bug list in the folder
// given, then kills itself at once: the test reads what survived.

#include "library/tasks/buglist.h"
#include "library/tasks/todolist.h"
#include "library/tasks/todomodel.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    kx::tasks::TTodoStore store(folder);
    store.load();
    kx::tasks::TTodoModel model(store);
    kx::tasks::TTodoItem item = kx::tasks::NewTodoItem(QString(), QStringLiteral("Ann"));
    item.notes = QStringLiteral("written before the kill");
    model.addItem(item);
    kx::tasks::TBugList bugs(folder + QStringLiteral("/bug.xml"));
    bugs.load();
    bugs.add({QStringLiteral("bug before the kill")});
    std::raise(SIGKILL);
    return 0;
}
