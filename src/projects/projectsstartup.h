#pragma once

// Where the projects list comes from at start-up and how it goes back to
// disk at shut-down, in the user data folder.

#include "projects/projectsxml.h"

enum class TProjectsOrigin
{
    NewList,          // neither file exists
    ProjectsFile,     // "projects2.xml"
    ConvertedOldFile, // "projects.xml", converted
};

struct TProjectsStartup
{
    IXMLProjectsType Projects; // never null; empty when the file could not be read
    TProjectsOrigin Origin = TProjectsOrigin::NewList;
    QString FileName;          // the file read (or tried); empty for a new list
    // Set when that file could not be read: report it once. The empty list
    // then stands in for it and must not be saved over it unless the user
    // changes the list.
    QString Error;
    // Trouble that lost nothing (say, the old file could not be renamed),
    // for the log.
    QString Warning;

    bool LoadedOk() const { return Error.isEmpty(); }
};

inline const QString kProjectsFileName = QStringLiteral("projects2.xml");
inline const QString kOldProjectsFileName = QStringLiteral("projects.xml");
inline const QString kOldProjectsRenamedFileName = QStringLiteral("projects-old.xml");

// "projects2.xml" when it exists; otherwise "projects.xml" converted, written
// to "projects2.xml" at once and renamed to "projects-old.xml"; otherwise a
// new empty list. The old file is never converted over an existing
// "projects2.xml".
TProjectsStartup OpenProjectsAtStartup(const QString &userDataFolder);

// Writes the list to "projects2.xml" (atomically). A list read from that
// file is written only when changedByUser. A list standing in for a file
// that could not be read is written only when changedByUser, and then only
// after a copy of that file was kept as "projects2.xml.bak".
// Written is false when nothing needed writing.
TProjectsSave SaveProjectsAtShutdown(const QString &userDataFolder,
                                     const IXMLProjectsType &projects,
                                     const TProjectsStartup &startup,
                                     bool changedByUser);
