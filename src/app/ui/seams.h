#pragma once
// The services the main window needs of the subsystems built after it: the
// code manager, the beautifier, the FTP client, the outside tools and the
// library panels. Each does the least the window's start-up and shut-down
// need and is replaced by its subsystem.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Live syntax-check settings of the code manager.
struct TWebLexSyntaxCheckSettings
{
    bool PhpSyntaxCheck = false;
    bool WebLexSyntaxCheck = false;
    QString PhpPath;
    QString TodoItemsPrefix1, BugItemsPrefix1;
    QString TodoItemsPrefix2, BugItemsPrefix2;
};

// The code manager's file list: which files it knows, which are open and
// which editor each is bound to. Parsing comes with code intelligence.
class TWebLexCodeManager : public QObject
{
    Q_OBJECT
public:
    enum class ParseState { Pending, Parsed };
    struct FileItem
    {
        QString fileName;
        ParseState state = ParseState::Pending;
        bool open = false;
        QPointer<QObject> editor;
    };

    using QObject::QObject;

    void AddFile(const QString &fileName);
    void SetFileEditor(const QString &fileName, QObject *editor);
    bool SetActiveEditor(QObject *editor);
    void EditorChanged(QObject *editor);
    void RenameFile(const QString &newName, QObject *editor);
    void RemoveEditor(QObject *editor);
    void RemoveFile(const QString &fileName);
    bool IsCompletionVisible() const { return false; }
    void UpdateParamHint() {}
    void SetPhpVersion(int index) { m_phpVersion = index; }
    void SetCssVersion(int index) { m_cssVersion = index; }
    void SetHtmlVersion(int index) { m_htmlVersion = index; }
    int PhpVersion() const { return m_phpVersion; }
    int CssVersion() const { return m_cssVersion; }
    int HtmlVersion() const { return m_htmlVersion; }
    void ClearSearchResult(QStringList &results) { results.clear(); }

    const std::vector<FileItem> &Files() const { return m_files; }
    QObject *ActiveEditor() const { return m_activeEditor; }
    TWebLexSyntaxCheckSettings SyntaxCheck;

private:
    std::vector<FileItem>::iterator find(const QString &fileName);
    std::vector<FileItem>::iterator findByEditor(QObject *editor);
    void moveToHead(std::vector<FileItem>::iterator it);

    std::vector<FileItem> m_files;  // the head is the next to parse
    QPointer<QObject> m_activeEditor;
    int m_phpVersion = 1;
    int m_cssVersion = 1;
    int m_htmlVersion = 0;
};

// The PHP beautifier; reports progress (stage 0 start, 1 step, 2 end).
class TWebLexCodeFormat : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(int stage, int position, int maximum)> OnProgress;
};

// The FTP client as far as the shell sees it: never connected yet.
class TFtpSeam : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool Connected() const { return false; }
    void Disconnect() {}
    // Opens "ftp://[site]path" into a remote document; false when it cannot.
    bool OpenFtpUrl(QString &path);
};
