/*
 * Exercises how the project list is opened at startup and saved at shutdown, using only a
 * temporary folder that is empty at the start of each test. It checks which file is read
 * (projects2.xml, or the older projects.xml), how the old format is converted, and how the old
 * file is then renamed to projects-old.xml. It also checks when the shutdown save writes to disk
 * and when it leaves a file alone. Each test lays out files with the fixture helpers, calls
 * OpenProjectsAtStartup, and checks the returned origin, file name, error or warning, and the
 * files left behind. The returned TProjectsStartup is passed back into SaveProjectsAtShutdown with
 * a changed flag, so what the save does depends on how the list was opened.
 */
#include "projects/oldprojects.h"
#include "projects/projectsstartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own QTemporaryDir, which is removed with its contents when the fixture is
// destroyed, so no test sees another's files.
class ProjectsStartup : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString Folder() const { return m_dir.path(); }

    // A failed ASSERT here returns only from this helper, not from the calling test, so a failed
    // write shows up as a failure plus later mismatches.
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty array. Comparisons against expected bytes then
    // fail, and nothing throws.
    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool Exists(const QString &name) const { return QFileInfo::exists(Path(name)); }

    // Titles in list order, so a whole list can be checked with one comparison.
    static QStringList Titles(const IXMLProjectsType &projects)
    {
        QStringList out;
        for (int i = 0; i < projects.Count(); ++i)
            out << projects.Project(i).Title();
        return out;
    }

    // A minimal current-format file with one project: the given title and a fixed root folder.
    static QByteArray CurrentFile(const char *title)
    {
        return QByteArray("<?xml version=\"1.0\"?>\n<projects><project><title>") + title
             + "</title><rootFolder>/srv/current</rootFolder></project></projects>\n";
    }

    // Old-format list: one item element per project, with the name and root in attributes. The
    // second name's entity must decode to "&". The third item has no name and must convert to an
    // empty title. The filetypes attribute must not survive conversion.
    static inline const QByteArray kOldFile = R"(<?xml version="1.0"?>
<projects>
  <item projectname="First" projectrroot="C:\web\first\" filetypes="php;inc"/>
  <item projectname="Second &amp; more" projectrroot="/srv/second"/>
  <item projectrroot="/srv/untitled"/>
</projects>
)";

    QTemporaryDir m_dir;
};

} // namespace

// With no file at all, nothing is written at startup. The list starts empty and has no file name.
TEST_F(ProjectsStartup, NeitherFileGivesNewListAndFirstSaveWritesEmptyRoot)
{
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    EXPECT_TRUE(startup.LoadedOk());
    EXPECT_EQ(startup.Origin, TProjectsOrigin::NewList);
    EXPECT_TRUE(startup.FileName.isEmpty());
    EXPECT_EQ(startup.Projects.Count(), 0);
    EXPECT_FALSE(Exists(QStringLiteral("projects2.xml")));

    // Even with changed false, the save writes, because no projects2.xml exists yet. The result is
    // an empty but loadable root.
    const TProjectsSave save = SaveProjectsAtShutdown(Folder(), startup.Projects, startup, false);
    EXPECT_TRUE(save.Ok);
    EXPECT_TRUE(save.Written);
    const TProjectsLoad load = LoadProjects(Path(QStringLiteral("projects2.xml")));
    ASSERT_TRUE(load.Ok());
    EXPECT_EQ(load.Projects.Count(), 0);
}

// Conversion keeps titles and root folders as written (backslashes included). It gives every
// project the default filter set and no server or libraries. It then replaces the old file with
// projects2.xml.
TEST_F(ProjectsStartup, OldFileAloneIsConvertedWrittenAndMovedAside)
{
    Write(QStringLiteral("projects.xml"), kOldFile);
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    ASSERT_TRUE(startup.LoadedOk()) << startup.Error.toStdString();
    EXPECT_TRUE(startup.Warning.isEmpty()) << startup.Warning.toStdString();
    EXPECT_EQ(startup.Origin, TProjectsOrigin::ConvertedOldFile);
    EXPECT_EQ(startup.FileName, Path(QStringLiteral("projects.xml")));
    EXPECT_EQ(Titles(startup.Projects), (QStringList{"First", "Second & more", ""}));
    EXPECT_EQ(startup.Projects.Project(0).RootFolder(), QStringLiteral("C:\\web\\first\\"));
    EXPECT_EQ(startup.Projects.Project(2).RootFolder(), QStringLiteral("/srv/untitled"));
    for (int i = 0; i < startup.Projects.Count(); ++i) {
        const IXMLFiltersType filters = startup.Projects.Project(i).Filters();
        // 3 file include items and 2 directory exclude items: the same counts AddDefaultFilters
        // produces in the XML tests.
        EXPECT_EQ(filters.Files().IncludeItems().Count(), 3);
        EXPECT_EQ(filters.Directories().ExcludeItems().Count(), 2);
        EXPECT_EQ(filters.Files().ExcludeItems().Count() + filters.Directories().IncludeItems().Count(), 0);
        EXPECT_FALSE(startup.Projects.Project(i).Server().Exists());
        EXPECT_FALSE(startup.Projects.Project(i).Libraries().Exists());
    }
    EXPECT_FALSE(startup.Projects.ToXml().contains("php;inc"));

    // The old file is moved aside byte for byte, and the new file holds exactly the converted
    // list's XML.
    EXPECT_FALSE(Exists(QStringLiteral("projects.xml")));
    EXPECT_EQ(Read(QStringLiteral("projects-old.xml")), kOldFile);
    EXPECT_EQ(Read(QStringLiteral("projects2.xml")), startup.Projects.ToXml());

    // The next start reads the converted list.
    const TProjectsStartup next = OpenProjectsAtStartup(Folder());
    // Once projects2.xml exists, the next start reads it and does not convert again.
    EXPECT_EQ(next.Origin, TProjectsOrigin::ProjectsFile);
    EXPECT_EQ(Titles(next.Projects), Titles(startup.Projects));
}

// An old root with no items still counts as converted, so it is renamed even though the list is
// empty.
TEST_F(ProjectsStartup, OldFileWithoutItemsGivesEmptyListAndIsStillRenamed)
{
    Write(QStringLiteral("projects.xml"), "<projects/>");
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    ASSERT_TRUE(startup.LoadedOk());
    EXPECT_EQ(startup.Projects.Count(), 0);
    EXPECT_TRUE(Exists(QStringLiteral("projects-old.xml")));
    EXPECT_FALSE(Exists(QStringLiteral("projects.xml")));
}

// When both files exist, projects2.xml wins. The old file is neither read nor renamed.
TEST_F(ProjectsStartup, BothFilesPresentKeepsTheNewerListAndLeavesTheOldFile)
{
    Write(QStringLiteral("projects.xml"), kOldFile);
    Write(QStringLiteral("projects2.xml"), CurrentFile("Current"));
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    ASSERT_TRUE(startup.LoadedOk());
    EXPECT_EQ(startup.Origin, TProjectsOrigin::ProjectsFile);
    EXPECT_EQ(startup.FileName, Path(QStringLiteral("projects2.xml")));
    EXPECT_EQ(Titles(startup.Projects), QStringList{"Current"});
    EXPECT_EQ(Read(QStringLiteral("projects.xml")), kOldFile);
    EXPECT_FALSE(Exists(QStringLiteral("projects-old.xml")));

    startup.Projects.Project(0).SetTitle(QStringLiteral("Renamed"));
    // Passing changed true makes the save write. The title change is then what the next start
    // reads.
    ASSERT_TRUE(SaveProjectsAtShutdown(Folder(), startup.Projects, startup, true).Ok);
    EXPECT_EQ(Titles(OpenProjectsAtStartup(Folder()).Projects), QStringList{"Renamed"});
}

// Making the rename fail must not lose the converted list. It gives a warning instead of an error,
// and projects.xml stays where it was.
TEST_F(ProjectsStartup, FailedRenameIsReportedAndDoesNotConvertAgain)
{
    Write(QStringLiteral("projects.xml"), kOldFile);
    // A folder in the way makes the rename fail.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("projects-old.xml")));
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    ASSERT_TRUE(startup.LoadedOk());
    EXPECT_FALSE(startup.Warning.isEmpty());
    EXPECT_EQ(startup.Projects.Count(), 3);
    EXPECT_TRUE(Exists(QStringLiteral("projects.xml")));

    startup.Projects.Delete(0);
    // The save writes projects2.xml. From then on, startup reads it, so the old file left in place
    // is not converted again.
    ASSERT_TRUE(SaveProjectsAtShutdown(Folder(), startup.Projects, startup, true).Ok);
    const TProjectsStartup next = OpenProjectsAtStartup(Folder());
    EXPECT_EQ(next.Origin, TProjectsOrigin::ProjectsFile);
    EXPECT_EQ(next.Projects.Count(), 2);
}

// An unchanged list read from its own file is not rewritten, so the bytes on disk stay identical.
TEST_F(ProjectsStartup, AListReadFromItsFileIsRewrittenOnlyWhenChanged)
{
    Write(QStringLiteral("projects2.xml"), "<?xml version=\"1.0\"?><projects><project><title>Mine</title></project></projects>");
    const QByteArray before = Read(QStringLiteral("projects2.xml"));
    TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    ASSERT_TRUE(startup.LoadedOk());
    const TProjectsSave untouched = SaveProjectsAtShutdown(Folder(), startup.Projects, startup, false);
    EXPECT_TRUE(untouched.Ok);
    EXPECT_FALSE(untouched.Written);
    EXPECT_EQ(Read(QStringLiteral("projects2.xml")), before);

    startup.Projects.Project(0).SetTitle(QStringLiteral("Renamed"));
    EXPECT_TRUE(SaveProjectsAtShutdown(Folder(), startup.Projects, startup, true).Written);
    EXPECT_EQ(Titles(OpenProjectsAtStartup(Folder()).Projects), QStringList{"Renamed"});
}

// When projects2.xml cannot be parsed, startup reports an error naming it. It hands back an empty
// list that is not null, and it does not fall back to projects.xml.
TEST_F(ProjectsStartup, UnreadableProjectsFileIsNeverOverwrittenUnchanged)
{
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<projects><project><title>Half";
    Write(QStringLiteral("projects2.xml"), broken);
    Write(QStringLiteral("projects.xml"), kOldFile);
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    EXPECT_FALSE(startup.LoadedOk());
    EXPECT_TRUE(startup.Error.contains(QStringLiteral("projects2.xml"))) << startup.Error.toStdString();
    EXPECT_EQ(startup.Origin, TProjectsOrigin::ProjectsFile);
    ASSERT_FALSE(startup.Projects.IsNull());
    EXPECT_EQ(startup.Projects.Count(), 0);
    EXPECT_EQ(Read(QStringLiteral("projects.xml")), kOldFile); // not converted over it

    // Saving the unchanged empty list must neither overwrite the damaged file nor create a backup.
    const TProjectsSave untouched = SaveProjectsAtShutdown(Folder(), startup.Projects, startup, false);
    EXPECT_TRUE(untouched.Ok);
    EXPECT_FALSE(untouched.Written);
    EXPECT_EQ(Read(QStringLiteral("projects2.xml")), broken);
    EXPECT_FALSE(Exists(QStringLiteral("projects2.xml.bak")));

    startup.Projects.Add().SetTitle(QStringLiteral("Fresh"));
    // Once the list is changed, the damaged file is copied to projects2.xml.bak before the new
    // list replaces it.
    const TProjectsSave changed = SaveProjectsAtShutdown(Folder(), startup.Projects, startup, true);
    EXPECT_TRUE(changed.Ok);
    EXPECT_TRUE(changed.Written);
    EXPECT_EQ(Read(QStringLiteral("projects2.xml.bak")), broken);
    EXPECT_EQ(Titles(LoadProjects(Path(QStringLiteral("projects2.xml"))).Projects), QStringList{"Fresh"});
}

// A malformed old file keeps the ConvertedOldFile origin but stops there: nothing is renamed and
// no projects2.xml is written, even at shutdown.
TEST_F(ProjectsStartup, UnreadableOldFileIsKeptAndNothingIsWritten)
{
    Write(QStringLiteral("projects.xml"), "<projects><item projectname=\"x\"></projects>");
    const TProjectsStartup startup = OpenProjectsAtStartup(Folder());
    EXPECT_FALSE(startup.LoadedOk());
    EXPECT_EQ(startup.Origin, TProjectsOrigin::ConvertedOldFile);
    EXPECT_EQ(startup.Projects.Count(), 0);
    EXPECT_TRUE(Exists(QStringLiteral("projects.xml")));
    EXPECT_FALSE(Exists(QStringLiteral("projects-old.xml")));
    EXPECT_FALSE(Exists(QStringLiteral("projects2.xml")));

    EXPECT_FALSE(SaveProjectsAtShutdown(Folder(), startup.Projects, startup, false).Written);
    EXPECT_FALSE(Exists(QStringLiteral("projects2.xml")));
}

// The old file's root element must be projects. Another root fails with a message.
TEST_F(ProjectsStartup, WrongRootInOldFileFailsConversion)
{
    Write(QStringLiteral("projects.xml"), "<db><item projectname=\"x\"/></db>");
    const TProjectsLoad load = ConvertOldProjects(Path(QStringLiteral("projects.xml")));
    EXPECT_FALSE(load.Ok());
    EXPECT_FALSE(load.Error.isEmpty());
}
