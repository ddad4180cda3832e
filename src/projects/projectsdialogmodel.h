#pragma once

// The Projects dialog without its widgets: the rows over a working copy of
// the projects list, the commands on them and the result handed back.

#include "projects/projectsxml.h"

#include <QList>

// What the caller does with the loaded project afterwards.
enum class TProjectsDialogResult
{
    Cancelled = 0, // list unchanged
    Ok = 1,        // list replaced, no project loaded
    Load = 2,      // list replaced, load the returned project
    Unload = 3,    // list replaced, unload
};

class TProjectsDialogModel
{
public:
    // loaded: the caller's loaded project (an element of projects), or null.
    TProjectsDialogModel(const IXMLProjectsType &projects, const IXMLProjectType &loaded);

    int RowCount() const { return int(m_rows.size()); }
    QString RowTitle(int row) const;
    // The project of a row in the working copy (edit it in place).
    IXMLProjectType RowProject(int row) const;
    int Selected() const { return m_selected; }
    void Select(int row);

    // A new project with the default filters in the working copy; it gets a
    // row only through CommitAdded (after its Edit dialog was accepted).
    IXMLProjectType NewProject();
    void CommitAdded(const IXMLProjectType &project);

    bool CanEdit() const { return m_selected >= 0; }
    bool CanDelete() const { return m_selected >= 0; }
    bool CanSort() const { return m_selected >= 0; }
    bool CanMoveUp() const { return m_selected > 0; }
    bool CanMoveDown() const { return m_selected >= 0 && m_selected < RowCount() - 1; }
    bool CanLoad() const { return m_selected >= 0; }
    bool CanUnload() const { return m_loadedIndex >= 0 && !m_loadedDeleted; }

    void DeleteSelected();
    // By title, ignoring case; the selected project stays selected.
    void Sort();
    void MoveUp();
    void MoveDown();

    // The closing commands; each ends the dialog.
    void LoadSelected() { m_code = TProjectsDialogResult::Load; }
    void Unload() { m_code = TProjectsDialogResult::Unload; }
    void Ok()
    {
        if (m_code == TProjectsDialogResult::Cancelled)
            m_code = TProjectsDialogResult::Ok;
    }

    struct TResult
    {
        TProjectsDialogResult Code = TProjectsDialogResult::Cancelled;
        IXMLProjectsType Projects;   // the new list (null when cancelled)
        IXMLProjectType Loaded;      // for Load: the project to load, from the new list
        int LoadedIndex = -1;
    };
    // After a closing command: the new list in row order and what to do.
    // Without one (Cancel) nothing changes.
    TResult Finish() const;

private:
    IXMLProjectsType m_copy;
    QList<int> m_rows; // working-copy index of each row
    int m_selected = -1;
    int m_loadedIndex = -1; // working-copy index of the loaded project
    bool m_loadedDeleted = false;
    TProjectsDialogResult m_code = TProjectsDialogResult::Cancelled;
};
