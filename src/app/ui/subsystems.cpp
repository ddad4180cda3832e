#include "app/ui/subsystems.h"

#include <QPointer>

#include "services/mainroutines.h"
#include "services/utilities.h"
#include "codeintel/ui/codeintelregistration.h"
#include "documents/documentcommands.h"
#include "documents/mainservices.h"
#include "documents/search/searchcenter.h"
#include "ftp/ui/ftpcommands.h"
#include "insert/insertregistration.h"
#include "library/tasks/ui/registertasks.h"
#include "library/tasks/ui/tasklists.h"
#include "library/ui/registerlibrary.h"
#include "platform/commands/commandregistry.h"
#include "projects/ui/projectscenter.h"
#include "tools/localhost.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/registertools.h"
#include "tools/ui/toolcommands.h"

// One line per subsystem, in the order of the layers; link its library in
// src/app/ui/CMakeLists.txt.
void RegisterSubsystems(TCommandRegistry &registry, IMainServices &services)
{
    RegisterDocumentCommands(registry, services, {CharsToHtmlEntities, HtmlEntitiesToChars});
    TSearchCenter *search = RegisterSearch(registry, services);
    RegisterCodeIntelligence(registry, services);
    kx::RegisterInsertCommands(registry, services);
    RegisterLibrary(registry, services);
    kx::tasks::TTaskLists *tasks = RegisterTasks(registry, services);
    TToolCommands *tools = RegisterTools(registry, services);
    TProjectsCenter &projects = RegisterProjects(registry, services);
    TFtpCommands &ftp = RegisterFtp(registry, services);

    // Localhost previews the loaded project through its own server.
    if (tools) {
        IMainServices *main = &services;
        tools->ProjectServer = [main]() -> std::optional<TProjectServer> {
            const TProjectInfo project = main->CurrentProject();
            if (!project.loaded)
                return std::nullopt;
            return TProjectServer{project.serverUseLocalhost, project.serverLocalhost, project.serverPort,
                                  project.serverLocalPath};
        };
    }
    // The search result list sorts with the state the todo and bug lists share.
    if (search) {
        search->Results().sortClick = [](int column) {
            TListSortState &state = SharedListSortState();
            state.Click(column);
            return state.ascending;
        };
    }
    QPointer<TProjectsCenter> center(&projects);
    // Subversion's folder choices "Project Browser" and "File Browser".
    if (TOutsideTools *outside = tools ? tools->findChild<TOutsideTools *>() : nullptr) {
        outside->ProjectBrowserRoot = [center] { return center ? center->ProjectBrowserRoot() : QString(); };
        outside->FileBrowserRoot = [center] { return center ? center->FileBrowserRoot() : QString(); };
    }
    // A folder upload takes the names the project shows (use 1); the filter
    // is immutable, so the transfer thread reads it as it is.
    ftp.ProjectFilter = [center] {
        TUploadFilter filter;
        if (!center)
            return filter;
        const std::shared_ptr<const TProjectFilterClass> compiled = center->ProjectFilter();
        filter.matchDirectory = [compiled](const QString &name) {
            return compiled->MatchDirectory(name, TProjectFilterClass::UseProject);
        };
        filter.matchFile = [compiled](const QString &name) {
            return compiled->MatchFile(name, TProjectFilterClass::UseProject);
        };
        return filter;
    };
    // The bug dialog offers the titles of the projects list as it is now.
    tasks->ProjectTitlesSource = [center] {
        QStringList titles;
        if (center) {
            const IXMLProjectsType &list = center->Projects();
            for (int i = 0; i < list.Count(); ++i)
                titles << list.Item(i).Title();
        }
        return titles;
    };
}
