/*
 * Backs the Projects dialog with a working copy of the projects list and a list of rows. Each row
 * holds a working-copy index, so delete, sort and move only reorder or drop indexes. New projects
 * join the copy at once but get a row only through CommitAdded. The closing commands record a
 * code, and Finish builds the new list from the rows in order and decides which project, if any,
 * stays loaded.
 */
#include "projects/projectsdialogmodel.h"

#include <algorithm>

TProjectsDialogModel::TProjectsDialogModel(const IXMLProjectsType &projects, const IXMLProjectType &loaded)
    : m_copy(CloneProjects(projects))
{
    for (int i = 0; i < m_copy.Count(); ++i)
        m_rows.append(i);
    if (!loaded.IsNull() && !projects.IsNull()) {
        // The index found in the caller's list is used as the working-copy index, and the loaded
        // project starts selected.
        m_loadedIndex = projects.IndexOf(loaded);
        m_selected = m_loadedIndex;
    }
}

QString TProjectsDialogModel::RowTitle(int row) const
{
    return RowProject(row).Title();
}

IXMLProjectType TProjectsDialogModel::RowProject(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return m_copy.Project(m_rows.at(row));
}

void TProjectsDialogModel::Select(int row)
{
    m_selected = row >= 0 && row < RowCount() ? row : -1;
}

IXMLProjectType TProjectsDialogModel::NewProject()
{
    const IXMLProjectType project = m_copy.Add();
    AddDefaultFilters(project);
    return project;
}

void TProjectsDialogModel::CommitAdded(const IXMLProjectType &project)
{
    const int index = m_copy.IndexOf(project);
    // A project that is not in the copy, or already has a row, is ignored. Otherwise the new row
    // is appended and selected.
    if (index < 0 || m_rows.contains(index))
        return;
    m_rows.append(index);
    m_selected = RowCount() - 1;
}

void TProjectsDialogModel::DeleteSelected()
{
    if (m_selected < 0)
        return;
    // Only the row goes; the project stays in the copy, and Finish leaves it out of the new list.
    if (m_rows.at(m_selected) == m_loadedIndex) {
        m_loadedIndex = -1;
        m_loadedDeleted = true;
    }
    m_rows.removeAt(m_selected);
    // The selection stays on the row that slid up, or else moves to the new last row: deleting row
    // 2 of 3 selects row 1, and deleting the only row gives -1.
    if (m_selected >= RowCount())
        m_selected = RowCount() - 1;
}

void TProjectsDialogModel::Sort()
{
    const int selectedIndex = m_selected >= 0 ? m_rows.at(m_selected) : -1;
    // A stable sort keeps projects with equal titles in their current order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) {
        return m_copy.Project(a).Title().compare(m_copy.Project(b).Title(), Qt::CaseInsensitive) < 0;
    });
    m_selected = selectedIndex >= 0 ? int(m_rows.indexOf(selectedIndex)) : -1;
}

void TProjectsDialogModel::MoveUp()
{
    if (!CanMoveUp())
        return;
    m_rows.swapItemsAt(m_selected, m_selected - 1);
    --m_selected;
}

void TProjectsDialogModel::MoveDown()
{
    if (!CanMoveDown())
        return;
    m_rows.swapItemsAt(m_selected, m_selected + 1);
    ++m_selected;
}

TProjectsDialogModel::TResult TProjectsDialogModel::Finish() const
{
    TResult result;
    result.Code = m_code;
    if (m_code == TProjectsDialogResult::Cancelled)
        return result;
    if (m_loadedDeleted && result.Code == TProjectsDialogResult::Ok)
        result.Code = TProjectsDialogResult::Unload;
    // For Load this is a row. Otherwise it is a working-copy index, which the loop below replaces
    // with a row when the loaded project still has one.
    int current = result.Code == TProjectsDialogResult::Load ? m_selected : m_loadedIndex;
    if (result.Code == TProjectsDialogResult::Load && current < 0)
        result.Code = TProjectsDialogResult::Ok; // nothing selected to load

    // The new list in row order: every row's project copied from the working
    // copy; projects without a row (deleted, or added and cancelled) go.
    result.Projects = NewProjects();
    bool stillLoaded = false;
    for (int row = 0; row < RowCount(); ++row) {
        result.Projects.AppendCopyOf(m_copy.Project(m_rows.at(row)));
        // Under Ok, the loaded project stays loaded: if it still has a row, the code turns into
        // Load with that row's position in the new list. For example, copy index 2 sorted to row 0
        // gives LoadedIndex 0.
        if (result.Code == TProjectsDialogResult::Ok && !stillLoaded && m_rows.at(row) == m_loadedIndex) {
            current = row;
            stillLoaded = true;
        }
    }
    if (stillLoaded)
        result.Code = TProjectsDialogResult::Load;
    if (result.Code == TProjectsDialogResult::Load) {
        result.LoadedIndex = current;
        result.Loaded = result.Projects.Project(current);
    }
    return result;
}
