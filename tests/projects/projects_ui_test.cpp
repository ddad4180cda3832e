/*
 * Drives the projects user interface against fake main services. A fixture registers
 * TProjectsCenter with a code manager and writes a small site and a two-project list; tests then
 * load, cancel, restore at start-up and apply dialog results through it. ProjectsUiHooks stands in
 * for modal prompts: tests assign lambdas to it, and the fixture clears it around each test so no
 * lambda outlives the locals it captures. Other tests build the browser page, quick-open and
 * project edit dialogs directly, and the last one parses a real WordPress tree when one is given.
 */
#include "projects/ui/browserpages.h"
#include "projects/ui/projectdialogs.h"
#include "projects/ui/projectscenter.h"

#include "codeintel/codemanager.h"
#include "common/fakemainservices.h"
#include "common/qtapplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Evaluated during static initialization, so whatever it sets up exists before the first test
// runs.
const auto *const qtApp = kxtest::AddQtApplication();

// Creates the parent folders first, since opening a file does not create them. A failed open ends
// only this helper, because a fatal gtest assertion returns from the function it is in. The file
// is closed when it goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Waits, serving the parser thread's calls, until the function is found.
bool FindFunction(TWebLexCodeManager &manager, const QString &name, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls the manager's search. Processing events lets queued calls from the parser run on this
    // thread, and the short sleep keeps the loop from spinning. Returns false once timeoutMs has
    // passed without a hit.
    while (clock.elapsed() < timeoutMs) {
        TCodeSearchRecArray hits;
        manager.Search(ckFunctions, hits, name);
        if (!hits.isEmpty())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return false;
}

// Each test gets fresh services and temporary folders, a code manager owned by the fake main
// window, and projects registered and opened from a freshly written projects2.xml.
class ProjectsCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A lambda from an earlier test may capture that test's locals by reference; clearing the
        // hooks keeps it from being called.
        ProjectsUiHooks() = {};
        manager = new TWebLexCodeManager(&services.window);
        manager->setObjectName(QStringLiteral("WebLexCodeManager"));
        center = &RegisterProjects(services.registry, services);
        ASSERT_TRUE(QDir().mkpath(services.userFolder));
        root = services.temp.path() + QStringLiteral("/site");
        // index.php and lib/util.inc should be parsed; notes.txt matches no parser pattern, and
        // CVS/Entries.php sits in an excluded folder.
        WriteFile(root + QStringLiteral("/index.php"), "<?php function kx_site_index() {}\n");
        WriteFile(root + QStringLiteral("/lib/util.inc"), "<?php function kx_site_util() {}\n");
        WriteFile(root + QStringLiteral("/notes.txt"), "kx_site_notes()\n");
        WriteFile(root + QStringLiteral("/CVS/Entries.php"), "<?php function kx_in_cvs() {}\n");
        // Project 0 points at a missing root; project 1 is the site. Its file patterns *.php* and
        // *.inc are for the parser only and * is for the project only, while the CVS folder is
        // excluded for both.
        WriteFile(services.userFolder + QStringLiteral("projects2.xml"),
                  "<?xml version=\"1.0\"?><projects>"
                  "<project><title>Other</title><rootFolder>/nowhere</rootFolder></project>"
                  "<project><title>Site</title><rootFolder>" + root.toUtf8() + "</rootFolder>"
                  "<filters><files><includeItems>"
                  "<item><matchPattern>*.php*</matchPattern><regExpr>False</regExpr><isForParser>True</isForParser><isForProject>False</isForProject></item>"
                  "<item><matchPattern>*.inc</matchPattern><regExpr>False</regExpr><isForParser>True</isForParser><isForProject>False</isForProject></item>"
                  "<item><matchPattern>*</matchPattern><regExpr>False</regExpr><isForParser>False</isForParser><isForProject>True</isForProject></item>"
                  "</includeItems></files><directories><excludeItems>"
                  "<item><matchPattern>CVS</matchPattern><regExpr>False</regExpr><isForParser>True</isForParser><isForProject>True</isForProject></item>"
                  "</excludeItems></directories></filters>"
                  "<server><uselocalhost>1</uselocalhost><localhost>http://localhost</localhost><port>8080</port><localpath>/srv/</localpath></server>"
                  "</project></projects>\n");
        // An empty string means the list was read without error.
        ASSERT_EQ(center->OpenAtStartup(services.userFolder), QString());
    }
    void TearDown() override { ProjectsUiHooks() = {}; }

    bool LoadAndWait(int index)
    {
        // The spy is made before the call so the signal is not missed. The result is true only if
        // projectChanged arrives within 10 s carrying true; it is false after a cancel or a
        // timeout.
        QSignalSpy changed(center, &TProjectsCenter::projectChanged);
        center->LoadProject(center->Projects().Project(index));
        return changed.wait(10000) && changed.first().first().toBool();
    }

    kxtest::FakeMainServices services;
    TWebLexCodeManager *manager = nullptr;
    TProjectsCenter *center = nullptr;
    QString root;
};

} // namespace

TEST_F(ProjectsCenterTest, LoadShowsTheProjectAndParsesItsFiles)
{
    int checked = 0;
    // Titles come in list order; -1 means no entry is checked because nothing is loaded.
    EXPECT_EQ(center->MenuTitles(&checked), (QStringList{"Other", "Site"}));
    EXPECT_EQ(checked, -1);
    EXPECT_EQ(center->LabelText(), QStringLiteral("No project loaded"));
    EXPECT_FALSE(services.registry.Command(QStringLiteral("aProjectUnload")).IsEnabled());

    ASSERT_TRUE(LoadAndWait(1));
    EXPECT_EQ(center->LabelText(), QStringLiteral("Site"));
    EXPECT_EQ(center->LastProjectIndex(), 1);
    center->MenuTitles(&checked);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(services.registry.Command(QStringLiteral("aProjectUnload")).IsEnabled());
    const TProjectInfo info = services.CurrentProject();
    EXPECT_TRUE(info.loaded);
    // The stored root gains a trailing slash.
    EXPECT_EQ(info.rootFolder, root + QLatin1Char('/'));
    EXPECT_EQ(info.serverPort, QStringLiteral("8080"));
    EXPECT_EQ(info.serverUseLocalhost, QStringLiteral("1"));
    EXPECT_EQ(services.registry.ToolPage(QStringLiteral("PageProject")).caption,
              QStringLiteral("Tool Panel :: Project - Site"));

    // The parser's filters: PHP and inc files, not the text file nor CVS.
    QStringList files;
    // The manager reports canonical paths, so they are made relative to the canonical root. A
    // temporary folder reached through a link would otherwise yield paths starting with ..
    manager->GetFileNames(files);
    for (QString &file : files)
        file = QDir(QFileInfo(root).canonicalFilePath()).relativeFilePath(file);
    files.sort();
    EXPECT_EQ(files, (QStringList{"index.php", "lib/util.inc"}));
    // Parsing runs on another thread, so the function appears only after some waiting.
    EXPECT_TRUE(FindFunction(*manager, QStringLiteral("kx_site_util"), 10000));

    // The browser's filter (use 1) takes every file; the immutable filter says so on any thread.
    EXPECT_TRUE(center->ProjectFilter()->MatchFile(QStringLiteral("notes.txt"), 1));
    EXPECT_FALSE(center->ProjectFilter()->MatchDirectory(QStringLiteral("CVS"), 1));

    // Quick-open: the code manager's files, sorted.
    QStringList offered;
    QString caption;
    // Stands in for the selection dialog: it records what it was given and picks the last row,
    // which is lib/util.inc because the list is sorted.
    ProjectsUiHooks().selectFromList = [&](QWidget *, const QStringList &list, const QList<bool> &, const QString &c) {
        offered = list;
        caption = c;
        return int(list.size()) - 1;
    };
    center->ShowProjectFiles();
    EXPECT_EQ(caption, QStringLiteral("Project Files..."));
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered.last().endsWith(QLatin1String("lib/util.inc")));
    // Choosing a local file opens it through the services.
    EXPECT_EQ(services.opened, QStringList{offered.last()});

    // An open remote document shows as such and choosing it brings its
    // window up; a file whose link leads nowhere is not offered.
    TMainChildForm *remote = services.AttachRemoteDocument("<?php", QStringLiteral("ftp.example"), nullptr,
                                                           QStringLiteral("Site"), true, 21, QStringLiteral("/pub/r.php"),
                                                           QString(), QStringLiteral("u"));
    ASSERT_TRUE(remote);
    // The manager now also lists the remote document's bare path and a symbolic link whose target
    // does not exist.
    manager->AddFile(QStringLiteral("/pub/r.php"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/nowhere.php"), root + QStringLiteral("/dangling.php")));
    manager->AddFile(root + QStringLiteral("/dangling.php"));
    services.opened.clear();
    services.active = nullptr;
    const QString remoteEntry = QStringLiteral("ftp://[Site]/pub/r.php");
    // Picks the remote entry; if it is missing, indexOf gives -1 and the contains check below
    // fails.
    ProjectsUiHooks().selectFromList = [&](QWidget *, const QStringList &list, const QList<bool> &, const QString &) {
        offered = list;
        return int(list.indexOf(remoteEntry));
    };
    center->ShowProjectFiles();
    EXPECT_TRUE(offered.contains(remoteEntry)) << offered.join(u' ').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("/pub/r.php")));
    EXPECT_FALSE(offered.join(u' ').contains(QStringLiteral("dangling.php")));
    // Choosing the remote entry activates its existing window instead of opening a file.
    EXPECT_TRUE(services.opened.isEmpty());
    EXPECT_EQ(services.active, remote);

    center->UnloadProject(true);
    EXPECT_EQ(center->LabelText(), QStringLiteral("No project loaded"));
    EXPECT_EQ(center->LastProjectIndex(), -1);
    EXPECT_FALSE(services.CurrentProject().loaded);
    // Unloading also clears the project filter.
    EXPECT_FALSE(center->ProjectFilter()->HasFilters());
}

TEST_F(ProjectsCenterTest, CancelLeavesNoProjectLoaded)
{
    // 30 folders of 60 files, 1,800 in all, make the load last long enough to be cancelled while
    // it runs.
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 60; ++f)
            WriteFile(root + QStringLiteral("/big/d%1/f%2.php").arg(d).arg(f), "<?php\n");
    QSignalSpy changed(center, &TProjectsCenter::projectChanged);
    center->LoadProject(center->Projects().Project(1));
    // LoadProject returns while loading goes on, so the load dialog is up and can be cancelled.
    ASSERT_TRUE(center->Loading());
    auto *cancel = center->LoadDialog()->findChild<QPushButton *>(QStringLiteral("cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(center->LoadDialog() && center->LoadDialog()->isVisible()); // answered at once
    // The load still ends with projectChanged, carrying false for a cancelled load.
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_FALSE(changed.first().first().toBool());
    EXPECT_FALSE(center->Loading());
    EXPECT_EQ(center->LabelText(), QStringLiteral("No project loaded"));
    int checked = 0;
    center->MenuTitles(&checked);
    EXPECT_EQ(checked, -1);
    // A cancelled load leaves the same state as an unload: no checked menu entry, no current
    // project and the no-project caption.
    EXPECT_FALSE(services.CurrentProject().loaded);
    EXPECT_EQ(services.registry.ToolPage(QStringLiteral("PageProject")).caption,
              QStringLiteral("Tool Panel :: Project - No project loaded"));
}

TEST_F(ProjectsCenterTest, LastProjectAtStartAndTheDialogsResults)
{
    // Only indices 0 and 1 exist, so -1, 2 and 7 load nothing.
    for (int index : {-1, 2, 7}) {
        center->SetLastProjectIndex(index);
        center->LoadLastProject(true);
        EXPECT_FALSE(center->Loading()) << index;
    }
    center->SetLastProjectIndex(1);
    // With false, the last project is not loaded, yet its index is kept.
    center->LoadLastProject(false);
    EXPECT_FALSE(center->Loading());
    EXPECT_EQ(center->LastProjectIndex(), 1); // kept, written back as it was

    ASSERT_TRUE(LoadAndWait(1));
    // The dialog sorts the list: OK reloads the project at its new place.
    ProjectsUiHooks().projectsDialog = [](QWidget *, TProjectsDialogModel &model) {
        model.Select(0);
        model.MoveDown();
        model.Ok();
    };
    QSignalSpy changed(center, &TProjectsCenter::projectChanged);
    center->ShowProjectsDialog();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(center->LastProjectIndex(), 0);
    EXPECT_EQ(center->CurrentProject().Title(), QStringLiteral("Site"));
    EXPECT_EQ(center->Projects().IndexOf(center->CurrentProject()), 0);
    // The accepted list is on disk at once: a crash must not lose it.
    auto onDisk = [this] {
        QFile file(services.userFolder + QStringLiteral("projects2.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_LT(onDisk().indexOf("<title>Site</title>"), onDisk().indexOf("<title>Other</title>"));

    // A missing root from the lists: unloaded, and said.
    QString error;
    ProjectsUiHooks().error = [&](QWidget *, const QString &text) { error = text; };
    // After the reordering, index 1 is Other, whose root /nowhere does not exist; the error text
    // names the folder after two CRLF pairs.
    center->actProjectLoad(1);
    EXPECT_EQ(error, QStringLiteral("The project directory does not exist!\r\n\r\n/nowhere"));
    EXPECT_FALSE(services.CurrentProject().loaded);

    // Nothing is lost at close either.
    EXPECT_EQ(center->SaveAtShutdown(), QString());
    QFile saved(services.userFolder + QStringLiteral("projects2.xml"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_LT(text.indexOf("<title>Site</title>"), text.indexOf("<title>Other</title>"));
}

// The folder tree shows the project root itself, so a root without
// sub-folders is not an empty tree and the root can be chosen again.
TEST(ProjectBrowserTree, TheRootIsANodeOfItsOwn)
{
    kxtest::FakeMainServices services;
    const QString root = services.temp.path() + QStringLiteral("/flat");
    WriteFile(root + QStringLiteral("/index.php"), "<?php\n");
    ASSERT_TRUE(QDir().mkpath(services.temp.path() + QStringLiteral("/beside")));
    TBrowserPage page(services, QStringLiteral("ProjList"), true, nullptr);
    page.SetRoot(root);
    QTreeView *tree = page.Tree();
    // Names the rows directly under the tree's root index that are not hidden.
    auto shown = [tree] {
        QStringList names;
        const QModelIndex parent = tree->rootIndex();
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            if (!tree->isRowHidden(row, parent))
                names << tree->model()->index(row, 0, parent).data().toString();
        }
        return names;
    };
    // Only the root, also once the folders beside it are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) > 1; }, 5000));
    EXPECT_EQ(shown(), QStringList{"flat"});
    // The file list shows the root's own files.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.ListedFiles() == QStringList{"index.php"}; }, 5000));
}

// A link to a missing file has no size to show ("-1 bytes" before).
TEST(ProjectBrowserList, LinkToAMissingFileShowsNoSize)
{
    kxtest::FakeMainServices services;
    const QString root = services.temp.path() + QStringLiteral("/site");
    WriteFile(root + QStringLiteral("/index.php"), "<?php\n");
    // .htaccess is a link to a path that does not exist; it is still listed beside index.php,
    // giving two entries.
    ASSERT_TRUE(QFile::link(services.temp.path() + QStringLiteral("/gone"), root + QStringLiteral("/.htaccess")));
    TBrowserPage page(services, QStringLiteral("ProjList"), true, nullptr);
    page.SetRoot(root);
    page.SelectFolder(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.ListedFiles().size() == 2; }, 5000));
    TFileListProxy *proxy = page.Proxy();
    const QModelIndex listRoot = page.List()->rootIndex();
    // Maps each file name in column 0 to the text of its size column, column 1.
    QMap<QString, QString> sizes;
    for (int row = 0; row < proxy->rowCount(listRoot); ++row)
        sizes[proxy->index(row, 0, listRoot).data().toString()] = proxy->index(row, 1, listRoot).data().toString();
    // The dangling link gets no size text, while the real file has one.
    EXPECT_EQ(sizes.value(QStringLiteral(".htaccess")), QString());
    EXPECT_FALSE(sizes.value(QStringLiteral("index.php")).isEmpty());
}

// A snapshot names a folder deep below a root whose tree was never opened
// that far: loading it shows that folder's files, and the path box reaches
// any folder directly.
// With KX_TEST_SHOTS set to a folder, the widget is saved there as a picture.
static void Shoot(QWidget &widget, const char *name)
{
    const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
    if (!shots.isEmpty())
        widget.grab().save(shots + u'/' + QLatin1String(name));
}

TEST(FileBrowserPage, SnapshotAndPathBoxShowTheFolderItself)
{
    kxtest::FakeMainServices services;
    // The base is canonical, so folders built from it match the paths the page reports.
    const QString base = QFileInfo(services.temp.path()).canonicalFilePath();
    const QString deep = base + QStringLiteral("/a/b/c/d");
    WriteFile(deep + QStringLiteral("/deep.php"), "<?php\n");
    WriteFile(base + QStringLiteral("/a/top.php"), "<?php\n");
    TBrowserPage page(services, QStringLiteral("FileList"), false, nullptr);
    page.show();
    page.SetRoot(base);
    TBrowserView view;
    view.Root = base;
    view.Focused = deep;
    // Only a and a/b are expanded; c and d never were, yet d must be selected and listed.
    view.Expanded = QStringList{base + QStringLiteral("/a"), base + QStringLiteral("/a/b")};
    page.RestoreView(view);
    EXPECT_EQ(page.SelectedFolder(), deep);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.ListedFiles() == QStringList{"deep.php"}; }, 5000))
        << page.ListedFiles().join(u' ').toStdString();

    auto *box = page.findChild<QLineEdit *>(QStringLiteral("FileCB"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), deep);
    // Typing a path and pressing Return selects that folder and lists its files.
    box->setText(base + QStringLiteral("/a"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(page.SelectedFolder(), base + QStringLiteral("/a"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.ListedFiles() == QStringList{"top.php"}; }, 5000))
        << page.ListedFiles().join(u' ').toStdString() << " in " << page.SelectedFolder().toStdString();
    page.resize(360, 420);
    Shoot(page, "file-browser-path-box.png");

    // Names that would leave the folder are refused in words; an existing one silently.
    QStringList errors;
    ProjectsUiHooks().error = [&](QWidget *, const QString &text) { errors << text; };
    // With a selected, ../x, a/b and .. are each refused with a message, giving three errors; b
    // already exists below a and is refused without one.
    for (const char *name : {"../x", "a/b", "..", "b"}) {
        // Captures name by value, since the loop variable changes; setting ok to true answers as
        // if the prompt was accepted.
        ProjectsUiHooks().inputText = [name](QWidget *, const QString &, const QString &, bool *ok) {
            *ok = true;
            return QString::fromLatin1(name);
        };
        page.CreateNewFolder();
    }
    ProjectsUiHooks() = {};
    ASSERT_EQ(errors.size(), 3) << errors.join(u'\n').toStdString();
    // The first message quotes the refused name.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("\"../x\""))) << errors.first().toStdString();
    // ../x from a would have landed at base/x.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/x")));
}

TEST(QuickOpenDialog, FiltersAndKeys)
{
    const QStringList files{"/w/php/readme.txt", "/w/a/index.php", "/w/a/phpinfo.html", "/w/b/style.css"};
    // The second file is flagged true; its row is drawn blue below.
    TfrmOpenProjectFile dialog(files, {false, true, false, false}, QStringLiteral("Project Files..."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Project Files..."));
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.FocusedIndex(), 0);
    // Typing php keeps index.php and phpinfo.html. The match is on the file name, so readme.txt
    // under /w/php/ drops out.
    QTest::keyClicks(dialog.SearchBox(), QStringLiteral("php"));
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0), QStringLiteral("index.php"));
    // Column 0 holds the name and column 1 the folder, with its trailing slash.
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), QStringLiteral("/w/a/"));
    EXPECT_EQ(dialog.List()->topLevelItem(0)->foreground(0).color(), QColor(Qt::blue));
    // FocusedIndex counts in the full list. PageDown lands on phpinfo.html, index 2, and Home on
    // index.php, index 1, though they are visible rows 1 and 0.
    QTest::keyClick(dialog.SearchBox(), Qt::Key_PageDown);
    EXPECT_EQ(dialog.FocusedIndex(), 2);
    QTest::keyClick(dialog.SearchBox(), Qt::Key_Home);
    EXPECT_EQ(dialog.FocusedIndex(), 1);
    dialog.SearchBox()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    // With no row left, Open is disabled.
    EXPECT_FALSE(dialog.OpenButton()->isEnabled());
    dialog.SearchBox()->clear();
    // Clearing the text restores all four rows and focus on the first.
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.FocusedIndex(), 0);
}

TEST(EditProjectDialog, OkStateAndEmptyFilterQuestion)
{
    QTemporaryDir dir;
    TProjectEditData data;
    data.Name = QStringLiteral("x");
    TfrmProjectEdit dialog(data);
    // Ok needs an existing root folder.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.findChild<QLineEdit *>(QStringLiteral("eRoot"))->setText(dir.path());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    int asked = 0;
    // The first question is answered Cancel, later ones Yes.
    ProjectsUiHooks().askYesNoCancel = [&](QWidget *, const QString &) {
        ++asked;
        return asked == 1 ? int(QMessageBox::Cancel) : int(QMessageBox::Yes);
    };
    EXPECT_FALSE(dialog.TryAccept()); // Cancel: stays open
    // Yes fills the empty filter groups with the defaults: three file includes and two folder
    // excludes.
    EXPECT_TRUE(dialog.TryAccept());
    EXPECT_EQ(dialog.Data().Groups[fgIncludeFiles].size(), 3);
    EXPECT_EQ(dialog.Data().Groups[fgExcludeDirectories].size(), 2);

    // A bad regular expression shows the engine's error; a folder filter reads "Parser".
    QTreeWidget *tree = dialog.FilterTree();
    // The group's enum value doubles as its top-level row in the filter tree.
    tree->setCurrentItem(tree->topLevelItem(fgIncludeDirectories));
    dialog.AddFilter();
    EXPECT_EQ(tree->currentItem()->text(1), QStringLiteral("Parser"));
    // The hook captures asked by reference, so it is cleared before that local goes away.
    ProjectsUiHooks() = {};
}

// A real tree: KX_WORDPRESS names an extracted WordPress (the folder that
// holds wp-includes); bench/run.sh knows how to fetch Debian's package.
TEST_F(ProjectsCenterTest, WordPressFunctionIsFoundAfterTheLoad)
{
    const QString tree = qEnvironmentVariable("KX_WORDPRESS");
    if (tree.isEmpty() || !QFileInfo(tree + QStringLiteral("/wp-includes/post.php")).isFile())
        GTEST_SKIP() << "KX_WORDPRESS is not set to a WordPress tree";
    // Add appends, so the new project has the last index.
    const IXMLProjectType project = center->Projects().Add();
    project.SetTitle(QStringLiteral("WordPress"));
    project.SetRootFolder(tree);
    AddDefaultFilters(project);
    ASSERT_TRUE(LoadAndWait(center->Projects().Count() - 1));
    EXPECT_EQ(center->LabelText(), QStringLiteral("WordPress"));
    QStringList files;
    manager->GetFileNames(files);
    EXPECT_GT(files.size(), 500);
    // A large tree takes long to parse, hence the two-minute limit.
    EXPECT_TRUE(FindFunction(*manager, QStringLiteral("wp_insert_post"), 120000));
}
