#pragma once

// The Edit project dialog without its widgets: the values it shows, how
// they are read from a project and written back, and its rules.

#include "projects/projectsxml.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The four filter groups, in the tree's order.
enum TFilterGroup
{
    fgIncludeFiles = 0,
    fgExcludeFiles = 1,
    fgIncludeDirectories = 2,
    fgExcludeDirectories = 3,
};

struct TFilterEntry
{
    QString Pattern;
    int Method = 0;   // 0 wildcard, 1 regular expression
    int Use = 3;      // bit 0 parser, bit 1 project
    bool Modified = false;
};

struct TProjectEditData
{
    QString Name;
    QString Root;
    QString Description;  // line breaks as CR LF
    bool Localhost = false;
    QString ServerPath;
    QString LocalPath;
    QString Port;
    QStringList Libraries;
    std::array<QList<TFilterEntry>, 4> Groups;

    bool AllGroupsEmpty() const;
};

QString FilterGroupCaption(int group);
// The "Kind" column: "None", "Parser", "Project", "Both"; the folder
// groups always read "Parser".
QString FilterKindText(int group, int use);
QString FilterMethodText(int method);
QStringList FilterKindNames();
QStringList FilterMethodNames();

TProjectEditData ReadProjectEdit(const IXMLProjectType &project);
// Writes every value back, in the dialog's order; the filter collections
// are rebuilt from the groups.
void WriteProjectEdit(const IXMLProjectType &project, const TProjectEditData &data);

// OK needs a name and a root folder that exists.
bool CanAcceptProjectEdit(const TProjectEditData &data);
// The five default filters in place of all four groups.
void SetDefaultFilterGroups(TProjectEditData &data);
// A new filter for a group: "*", wildcard, both uses.
TFilterEntry NewFilterEntry();
// Appends the folder unless the list holds it already (any letter case).
bool AddLibraryFolder(QStringList &libraries, const QString &folder);
// Any text with its line breaks as CR LF.
QString WithCrLf(const QString &text);
