#pragma once

// The older projects file "projects.xml": root "projects" with one "item"
// per project, its values in the attributes "projectname", "projectrroot"
// (spelt so) and "filetypes".

#include "projects/projectsxml.h"

// A new projects list with one project per old item, in order: its title and
// root folder (a missing attribute gives an empty value) and the default
// filter set. Fails without a list when the old file cannot be read.
TProjectsLoad ConvertOldProjects(const QString &fileName);
TProjectsLoad ConvertOldProjectsXml(const QByteArray &xml);
