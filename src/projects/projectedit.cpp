/*
 * Moves a project's values between the projects XML and the plain TProjectEditData that the Edit
 * project dialog works on. ReadProjectEdit fills the data, the dialog changes it, and
 * WriteProjectEdit writes it all back, rebuilding the four filter collections. GroupItems maps a
 * group index to its collection in both directions. The text helpers give the captions and column
 * texts of the filter lists. The remaining functions hold the dialog's rules for accepting, for
 * the default filters and for library folders.
 */
#include "projects/projectedit.h"

#include <QFileInfo>

namespace {

IXMLFilterItemsType GroupItems(const IXMLProjectType &project, int group)
{
    const IXMLFiltersType filters = project.Filters();
    switch (group) {
    case fgIncludeFiles: return filters.Files().IncludeItems();
    case fgExcludeFiles: return filters.Files().ExcludeItems();
    case fgIncludeDirectories: return filters.Directories().IncludeItems();
    // Any index other than 0 to 2 lands on the folder exclude list, so callers must keep group
    // within the four TFilterGroup values.
    default: return filters.Directories().ExcludeItems();
    }
}

} // namespace

bool TProjectEditData::AllGroupsEmpty() const
{
    for (const auto &group : Groups)
        if (!group.isEmpty())
            return false;
    return true;
}

QString FilterGroupCaption(int group)
{
    static const char *const captions[] = {"Include files", "Exclude files", "Include directories",
                                           "Exclude directories"};
    // Indexes outside 0 to 3 give an empty caption.
    return group >= 0 && group < 4 ? QString::fromLatin1(captions[group]) : QString();
}

QStringList FilterKindNames()
{
    return {QStringLiteral("None"), QStringLiteral("Parser"), QStringLiteral("Project"), QStringLiteral("Both")};
}

QStringList FilterMethodNames()
{
    return {QStringLiteral("Pattern (*, ?)"), QStringLiteral("RegExpr")};
}

QString FilterKindText(int group, int use)
{
    if (group == fgIncludeDirectories || group == fgExcludeDirectories)
        return QStringLiteral("Parser");
    // Only the two low bits count, so use 3 reads "Both" and use 1 reads "Parser".
    return FilterKindNames().value(use & 3);
}

QString FilterMethodText(int method)
{
    // Any value but 1 reads as the wildcard method.
    return FilterMethodNames().value(method == 1 ? 1 : 0);
}

QString WithCrLf(const QString &text)
{
    QString lf = text;
    // CR LF pairs and lone CRs become LF first, so the last step does not double them:
    // "a\r\nb\rc\nd" comes out as "a\r\nb\r\nc\r\nd".
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

TProjectEditData ReadProjectEdit(const IXMLProjectType &project)
{
    TProjectEditData data;
    data.Name = project.Title();
    data.Root = project.RootFolder();
    const IXMLServerType server = project.Server();
    data.Localhost = server.UsesLocalhost();
    data.ServerPath = server.Localhost();
    data.LocalPath = server.Localpath();
    data.Port = server.Port();
    const IXMLLibrariesType libraries = project.Libraries();
    for (int i = 0; i < libraries.Count(); ++i)
        data.Libraries.append(libraries.Item(i).RootFolder());
    // A text stored with CR LF reads back with them; only lone LFs change.
    data.Description = WithCrLf(project.Description());
    for (int group = 0; group < 4; ++group) {
        const IXMLFilterItemsType items = GroupItems(project, group);
        for (int i = 0; i < items.Count(); ++i) {
            const IXMLFilterItemType item = items.Item(i);
            TFilterEntry entry;
            entry.Pattern = item.MatchPattern();
            // A regExpr, isForParser or isForProject that cannot be read shows as false in the
            // dialog. Writing the data back then stores it as false.
            entry.Method = item.RegExpr().value_or(false) ? 1 : 0;
            entry.Use = (item.IsForParser().value_or(false) ? 1 : 0) | (item.IsForProject().value_or(false) ? 2 : 0);
            data.Groups[group].append(entry);
        }
    }
    return data;
}

void WriteProjectEdit(const IXMLProjectType &project, const TProjectEditData &data)
{
    project.SetTitle(data.Name);
    project.SetRootFolder(data.Root);
    const IXMLServerType server = project.Server();
    server.SetUselocalhost(data.Localhost ? QStringLiteral("1") : QStringLiteral("0"));
    server.SetLocalhost(data.ServerPath);
    server.SetLocalpath(data.LocalPath);
    server.SetPort(data.Port);
    const IXMLLibrariesType libraries = project.Libraries();
    libraries.Clear();
    for (const QString &folder : data.Libraries)
        libraries.Add().SetRootFolder(folder);
    project.SetDescription(data.Description);
    for (int group = 0; group < 4; ++group) {
        const IXMLFilterItemsType items = GroupItems(project, group);
        // Each collection is emptied and refilled in the list's order. An entry's Modified flag is
        // not stored.
        items.Create();
        items.Clear();
        for (const TFilterEntry &entry : data.Groups[group]) {
            const IXMLFilterItemType item = items.Add();
            item.SetMatchPattern(entry.Pattern);
            item.SetRegExpr(entry.Method == 1);
            // Bit 0 of Use sets the parser flag and bit 1 sets the project flag.
            item.SetIsForParser(entry.Use & 1);
            item.SetIsForProject(entry.Use & 2);
        }
    }
}

bool CanAcceptProjectEdit(const TProjectEditData &data)
{
    // QFileInfo::isDir is false for a path that does not exist, so a missing root folder also
    // blocks OK.
    return !data.Name.isEmpty() && !data.Root.isEmpty() && QFileInfo(data.Root).isDir();
}

void SetDefaultFilterGroups(TProjectEditData &data)
{
    for (auto &group : data.Groups)
        group.clear();
    // The php and inc patterns serve only the parser (Use 1), "*" serves only the project (Use 2),
    // and the excluded folders serve both (Use 3). The exclude-files and include-folders groups
    // stay empty.
    data.Groups[fgIncludeFiles] = {{QStringLiteral("*.php*"), 0, 1, false},
                                   {QStringLiteral("*.inc"), 0, 1, false},
                                   {QStringLiteral("*"), 0, 2, false}};
    data.Groups[fgExcludeDirectories] = {{QStringLiteral(".svn"), 0, 3, false}, {QStringLiteral("CVS"), 0, 3, false}};
}

TFilterEntry NewFilterEntry()
{
    return {QStringLiteral("*"), 0, 3, false};
}

bool AddLibraryFolder(QStringList &libraries, const QString &folder)
{
    // An empty folder is refused, and so is one already listed in another letter case ("c:/lib"
    // against "C:/Lib"). In both cases the list is left as it was.
    if (folder.isEmpty() || libraries.contains(folder, Qt::CaseInsensitive))
        return false;
    libraries.append(folder);
    return true;
}
