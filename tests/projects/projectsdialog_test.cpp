/*
 * Tests the projects dialog model, which edits a copy of the caller's list and reports on Finish
 * what the caller should do. It also tests the helpers that move a project between its stored form
 * and the edit dialog's data. A table drives the model through scripted steps and checks the
 * result code, the new order and where the loaded project ended up. Further tests read, validate
 * and write every edit value, including the answer to the empty-filter question.
 */
#include "projects/projectsdialogmodel.h"
#include "projects/projectedit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a new list holding one project per title, in the given order.
IXMLProjectsType ListOf(std::initializer_list<const char *> titles)
{
    const IXMLProjectsType projects = NewProjects();
    for (const char *title : titles)
        projects.Add().SetTitle(QString::fromLatin1(title));
    return projects;
}

QStringList Titles(const IXMLProjectsType &projects)
{
    QStringList titles;
    for (int i = 0; i < projects.Count(); ++i)
        titles << projects.Project(i).Title();
    return titles;
}

} // namespace

TEST(ProjectsDialogModel, ResultTable)
{
    enum Step { SelectRow, Delete, Sort, Up, Down, AddProject, AddCancelled, Load, Unload, Ok };
    struct Action
    {
        Step step;
        int row = 0;
    };
    struct Case
    {
        const char *what;
        int loaded;                          // index in the caller's list, -1 none
        std::vector<Action> actions;
        TProjectsDialogResult code;
        QStringList titles;                  // the new list
        const char *loadedTitle;             // for Load
        int loadedIndex;
    };
    using R = TProjectsDialogResult;
    // Mixed case and unsorted; sorting gives a, b, C, so letter case does not decide the order.
    const QStringList abc{"b", "C", "a"};
    const Case cases[] = {
        {"OK, nothing loaded", -1, {{Ok}}, R::Ok, abc, nullptr, -1},
        {"OK with a project loaded reloads it", 1, {{Ok}}, R::Load, abc, "C", 1},
        {"OK after sorting: the loaded project's new place", 1, {{SelectRow, 0}, {Sort}, {Ok}}, R::Load,
         {"a", "b", "C"}, "C", 2},
        {"OK after moving it up", 1, {{Up}, {Ok}}, R::Load, {"C", "b", "a"}, "C", 0},
        {"OK after moving another row down", 1, {{SelectRow, 0}, {Down}, {Ok}}, R::Load, {"C", "b", "a"}, "C", 0},
        {"deleting the loaded project, then OK", 1, {{Delete}, {Ok}}, R::Unload, {"b", "a"}, nullptr, -1},
        {"deleting the loaded project, then Load another", 1, {{Delete}, {SelectRow, 1}, {Load}}, R::Load,
         {"b", "a"}, "a", 1},
        {"deleting another row, then OK", 1, {{SelectRow, 2}, {Delete}, {Ok}}, R::Load, {"b", "C"}, "C", 1},
        {"Load a row added in the dialog", -1, {{AddProject}, {Load}}, R::Load, {"b", "C", "a", "new"}, "new", 3},
        {"Add cancelled leaves the list as it was", -1, {{AddCancelled}, {Ok}}, R::Ok, abc, nullptr, -1},
        {"Unload", 0, {{Unload}}, R::Unload, abc, nullptr, -1},
        {"Cancel", 0, {{Delete}, {Sort}}, R::Cancelled, {}, nullptr, -1},
    };
    // Each case starts from its own fresh list b, C, a.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const IXMLProjectsType projects = ListOf({"b", "C", "a"});
        // A default-constructed project stands for nothing loaded.
        const IXMLProjectType loaded = c.loaded >= 0 ? projects.Project(c.loaded) : IXMLProjectType();
        TProjectsDialogModel model(projects, loaded);
        // The selection starts on the loaded row, so Up without SelectRow moves C from row 1 to 0.
        EXPECT_EQ(model.Selected(), c.loaded);
        EXPECT_EQ(model.CanUnload(), c.loaded >= 0);
        for (const Action &a : c.actions) {
            switch (a.step) {
            case SelectRow: model.Select(a.row); break;
            case Delete: model.DeleteSelected(); break;
            case Sort: model.Sort(); break;
            case Up: model.MoveUp(); break;
            case Down: model.MoveDown(); break;
            case AddProject: {
                const IXMLProjectType added = model.NewProject();
                added.SetTitle(QStringLiteral("new"));
                model.CommitAdded(added);
                break;
            }
            case AddCancelled: model.NewProject().SetTitle(QStringLiteral("dropped")); break;
            case Load: model.LoadSelected(); break;
            case Unload: model.Unload(); break;
            case Ok: model.Ok(); break;
            }
        }
        // Ok keeps a loaded project loaded at its new index, and deleting it turns Ok into Unload.
        // The Delete-and-Sort case, ending without Ok, Load or Unload, is Cancelled with a null
        // list.
        const TProjectsDialogModel::TResult result = model.Finish();
        EXPECT_EQ(result.Code, c.code);
        if (c.code == R::Cancelled) {
            EXPECT_TRUE(result.Projects.IsNull());
            continue;
        }
        EXPECT_EQ(Titles(result.Projects), c.titles);
        EXPECT_EQ(result.LoadedIndex, c.loadedIndex);
        if (c.loadedTitle) {
            EXPECT_EQ(result.Loaded.Title(), QString::fromLatin1(c.loadedTitle));
            EXPECT_EQ(result.Projects.IndexOf(result.Loaded), c.loadedIndex);
        }
        // The caller's list is untouched; the new one shares nothing with it.
        EXPECT_EQ(Titles(projects), abc);
        // The result's first project is not found in the caller's list, so the model works on
        // copies.
        EXPECT_EQ(projects.IndexOf(result.Projects.Project(0)), -1);
    }
}

TEST(ProjectsDialogModel, CommandsNeedARowAndDeletingTheLoadedOneDisablesUnload)
{
    const IXMLProjectsType projects = ListOf({"one", "two"});
    TProjectsDialogModel model(projects, {});
    // With no selection and nothing loaded, every command is off, sorting included.
    EXPECT_FALSE(model.CanEdit() || model.CanDelete() || model.CanSort() || model.CanMoveDown() || model.CanLoad()
                 || model.CanMoveUp() || model.CanUnload());
    model.Select(1);
    // Row 1 is the last row, so it can move up but not down.
    EXPECT_TRUE(model.CanMoveUp());
    EXPECT_FALSE(model.CanMoveDown());

    TProjectsDialogModel loaded(projects, projects.Project(0));
    EXPECT_TRUE(loaded.CanUnload());
    // The selection starts at the loaded row 0, so this deletes the loaded project.
    loaded.DeleteSelected();
    EXPECT_FALSE(loaded.CanUnload());
    EXPECT_EQ(loaded.Selected(), 0); // the row now at the deleted place
}

TEST(ProjectEdit, ReadsAndWritesEveryValue)
{
    QTemporaryDir root;
    const IXMLProjectType project = NewProjects().Add();
    project.SetTitle(QStringLiteral("site"));
    project.Libraries().Add().SetRootFolder(QStringLiteral("/lib/a"));
    // Mixed line endings are read back with CRLF throughout.
    project.SetDescription(QStringLiteral("one\ntwo\r\nthree"));
    AddDefaultFilters(project);

    TProjectEditData data = ReadProjectEdit(project);
    EXPECT_EQ(data.Description, QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(data.Groups[fgIncludeFiles].size(), 3);
    // The default third file include reads Use 2 and the first folder exclude Use 3, which
    // FilterKindText shows as Both.
    EXPECT_EQ(data.Groups[fgIncludeFiles][2].Use, 2);
    EXPECT_EQ(data.Groups[fgExcludeDirectories][0].Use, 3);
    EXPECT_FALSE(data.Localhost);

    // Accepting needs a name and a root folder that exists.
    EXPECT_FALSE(CanAcceptProjectEdit(data)); // no root
    data.Root = root.path() + QStringLiteral("/missing");
    EXPECT_FALSE(CanAcceptProjectEdit(data));
    data.Root = root.path();
    EXPECT_TRUE(CanAcceptProjectEdit(data));
    data.Name.clear();
    EXPECT_FALSE(CanAcceptProjectEdit(data));
    data.Name = QStringLiteral("renamed");

    // The duplicate check ignores letter case: /LIB/A matches the /lib/a already listed.
    EXPECT_FALSE(AddLibraryFolder(data.Libraries, QStringLiteral("/LIB/A")));
    EXPECT_TRUE(AddLibraryFolder(data.Libraries, QStringLiteral("/lib/b")));
    data.Localhost = true;
    data.Port = QStringLiteral("8080");
    data.Groups[fgIncludeDirectories].append(NewFilterEntry());
    // A new entry's Use reads Parser in a folder group.
    EXPECT_EQ(FilterKindText(fgIncludeDirectories, data.Groups[fgIncludeDirectories][0].Use), QStringLiteral("Parser"));
    EXPECT_EQ(FilterKindText(fgIncludeFiles, 3), QStringLiteral("Both"));
    // Writes every value back onto the project; Localhost true is stored as "1".
    WriteProjectEdit(project, data);

    EXPECT_EQ(project.Title(), QStringLiteral("renamed"));
    EXPECT_EQ(project.Server().Uselocalhost(), QStringLiteral("1"));
    EXPECT_EQ(project.Server().Port(), QStringLiteral("8080"));
    EXPECT_EQ(project.Libraries().Count(), 2);
    EXPECT_EQ(project.Description(), QStringLiteral("one\r\ntwo\r\nthree"));
    const IXMLFilterItemType folderItem = project.Filters().Directories().IncludeItems().Item(0);
    EXPECT_EQ(folderItem.MatchPattern(), QStringLiteral("*"));
    EXPECT_EQ(folderItem.IsForParser(), true); // stored for both uses
    EXPECT_EQ(folderItem.IsForProject(), true);
    // Reading again gives the same CRLF description, so the round trip is stable.
    EXPECT_EQ(ReadProjectEdit(project).Description, data.Description);
}

TEST(ProjectEdit, EmptyFiltersAnsweredYesOrNo)
{
    const IXMLProjectType reference = NewProjects().Add();
    AddDefaultFilters(reference);
    // Runs once as if Yes had been answered to filling the empty filters, and once as No.
    for (bool yes : {true, false}) {
        const IXMLProjectType project = NewProjects().Add();
        TProjectEditData data = ReadProjectEdit(project);
        ASSERT_TRUE(data.AllGroupsEmpty());
        if (yes)
            SetDefaultFilterGroups(data);
        WriteProjectEdit(project, data);
        const IXMLFiltersType filters = project.Filters();
        const int stored = filters.Files().IncludeItems().Count() + filters.Files().ExcludeItems().Count()
            + filters.Directories().IncludeItems().Count() + filters.Directories().ExcludeItems().Count();
        // Yes stores the five default items; No stores none.
        EXPECT_EQ(stored, yes ? 5 : 0);
        EXPECT_TRUE(filters.Directories().ExcludeItems().Exists()); // the four collections are there
        if (yes) {
            // The first three file includes match the defaults item by item.
            for (int i = 0; i < 3; ++i) {
                const IXMLFilterItemType got = filters.Files().IncludeItems().Item(i);
                const IXMLFilterItemType want = reference.Filters().Files().IncludeItems().Item(i);
                EXPECT_EQ(got.MatchPattern(), want.MatchPattern());
                EXPECT_EQ(got.IsForParser(), want.IsForParser());
                EXPECT_EQ(got.IsForProject(), want.IsForProject());
            }
        }
    }
}
