#pragma once
// The File menu's commands and their twins on the "File" toolbar, the tab
// pop-up and the start page: new documents of each kind, Open (and
// "Localhost..."), Save, Save All, Close, Close All, Revert, Rename, the
// exports to HTML, RTF and TeX, Exit, "Data Folder..." and the recent files.

#include "documents/exporters.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;
class QWidget;
class TCommandRegistry;
class TMainChildForm;
class TMainForm;

class TFileCommands : public QObject
{
    Q_OBJECT
public:
    // The dialogs and messages; tests answer them.
    struct Questions
    {
        // The files chosen to open (none on Cancel); the filter at `filterIndex` preselected.
        std::function<QStringList(QWidget *parent, const QString &folder, const QStringList &filters, int filterIndex)>
            openFiles;
        // The file to export to (empty on Cancel); an existing one is confirmed first.
        std::function<QString(QWidget *parent, const QString &filter, const QString &defaultExt)> exportTarget;
        std::function<std::optional<QString>(QWidget *parent, const QString &caption, const QString &prompt,
                                             const QString &text)>
            input;
        std::function<bool(QWidget *parent, const QString &text)> confirm;  // Yes and No
        std::function<void(QWidget *parent, const QString &text)> warning;
        std::function<void(QWidget *parent, const QString &caption, const QString &text)> error;
    };
    static Questions &Dialogs();

    TFileCommands(TMainForm &form, TCommandRegistry &registry, QObject *parent = nullptr);

    void BindCommands();

    // The Open dialog's filters from the settings' file patterns: a
    // language each, "All Formats", then "All Files" (the 14th).
    QStringList OpenFilters() const;

    void Open(const QString &initialFolder = QString());
    void OpenLocalhost();
    void SaveAll();
    void Close();
    void CloseAll();
    void Revert();
    void Rename();
    // A new untitled document with the active one's text, caret and top line.
    void Duplicate();
    void Export(TExportFormat format);
    // A recent-files entry: opened, or reported and removed when it is gone.
    void OpenRecent(const QString &path);
    void ClearRecentFiles();
    void RemoveObsoleteRecentFiles();
    // The selected entries of the start page's list, in its order.
    void actOpenRecent();

private:
    void NewOfKind(const QString &kind);
    void FillRecentMenu(QMenu &menu);
    void UpdateFileState();
    QWidget *Parent() const;

    TMainForm &m_form;
    TCommandRegistry &m_registry;
    QString m_lastFolder;
};
