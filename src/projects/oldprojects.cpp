/*
 * Converts the older "projects.xml" into a new projects list. ConvertOldProjects reads the file
 * and hands its bytes to ConvertOldProjectsXml. That function parses the XML tree, checks the root
 * element and builds one project per "item" child.
 */
#include "projects/oldprojects.h"
#include "projects/xmltree_p.h"
#include "platform/safewrite.h"

#include <QFile>

TProjectsLoad ConvertOldProjectsXml(const QByteArray &xml)
{
    TProjectsLoad result;
    const auto root = ParseXmlTree(xml, &result.Error);
    // ParseXmlTree has already filled in the error text when it returns no tree.
    if (!root)
        return result;
    if (root->Name != QLatin1String("projects")) {
        result.Error = QStringLiteral("The root element is \"%1\", not \"projects\".").arg(root->Name);
        return result;
    }
    const IXMLProjectsType projects = NewProjects();
    for (const auto &item : root->Children) {
        // Other child elements are skipped. Only the title and root folder come from the
        // attributes, and the filters are always the default set.
        if (item->Name != QLatin1String("item"))
            continue;
        const IXMLProjectType project = projects.Add();
        project.SetTitle(item->Attributes.value(QLatin1String("projectname")).toString());
        project.SetRootFolder(item->Attributes.value(QLatin1String("projectrroot")).toString());
        AddDefaultFilters(project);
    }
    result.Projects = projects;
    return result;
}

TProjectsLoad ConvertOldProjects(const QString &fileName)
{
    const kx::LoadResult<QByteArray> bytes = kx::ReadWholeFile(fileName);
    if (!bytes.ok()) {
        TProjectsLoad result;
        // A result that is neither ok nor failed is reported as a missing file.
        result.Error = bytes.failed() ? bytes.error : QStringLiteral("%1 does not exist.").arg(fileName);
        return result;
    }
    TProjectsLoad result = ConvertOldProjectsXml(bytes.value);
    // Parse and root errors get the file name in front, as "name: text".
    if (!result.Ok())
        result.Error = QStringLiteral("%1: %2").arg(fileName, result.Error);
    return result;
}
