#pragma once

#include "platform/fileresult.h"
#include "settings/textfiles.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace kx {

class SettingsData;

// The user data folder with a trailing "/", created when missing. "Default"
// is the application-data folder + "/Kestrix 2007/"; "Custom" is the
// edtUserPath folder + "Kestrix2007/" when that folder exists, else the
// default. Resolve it once, from the restored settings, before any user
// data file is read. Fails with "Cannot create a folder to store the settings".
LoadResult<QString> UserDataFolder(const SettingsData &settings, const QString &appDataFolder);

// Creates the program's data folder and userFolder + "Syntax" when missing
// (one level each; an empty name is skipped). A failure stops nothing; the
// returned notes are for the log.
QStringList EnsureDataFolders(const QString &programFolder, const QString &userFolder);

// Files of the program's data folder (ProgramFolder) that the first show reads.
QString IndentTextPath(const QString &programFolder);             // tab.dat
QString ProgramAutoCompletePath(const QString &programFolder);    // libraries/autocomplete_org.xml

// When the user has no "autocomplete.xml" yet, copies the program's list
// into it (as a list file). Missing when there was nothing to do.
LoadResult<int> SeedAutoCompleteList(const QString &programFolder, const QString &userFolder);

// "mru.ini": section "MRU", keys MRU1..MRU10, newest first.
constexpr int kMaxRecentFiles = 10;
QStringList ParseMruIni(QStringView text);
QString MruIniText(const QStringList &paths);

// "colors.txt": the colour dialog's 16 custom colours as "ColorA=BBGGRR";
// -1 for a colour without a line.
using CustomColors = std::array<int, 16>;
CustomColors NoCustomColors();
CustomColors ParseCustomColors(const QStringList &lines);
QStringList CustomColorLines(const CustomColors &colors);

// The template of new PHP files when "new_template_php.txt" does not exist.
QString DefaultPhpTemplate();

// An open document as the reopen list sees it.
struct OpenDocumentInfo {
    enum class Kind { Local, Remote, Untitled };
    Kind kind = Kind::Local;
    QString path;  // local: the file; remote: the path on the server
    QString site;  // remote only
};
// "LastOpenedFiles.txt": windows are given in window-list order, the active
// one first. Result: the local files that still exist, from the last window
// to the first (so the active one comes last), then the remote documents in
// the same order as "ftp://[" site "]" path.
QStringList DocumentsToReopen(const QList<OpenDocumentInfo> &windows,
                              const std::function<bool(const QString &)> &fileExists = {});

// A row of the old todo list turned into an item of the todo component.
struct ConvertedTodoItem {
    enum class Priority { Low, Normal, High };
    QString notes;                  // name + " - " + details
    std::optional<int> completion;  // empty when progress is no whole number
    int imageIndex = 190;
    QString subject;  // the file name
    QDateTime dueDate;  // the moment of conversion
    QString project;
    QDate creationDate;    // invalid when the text is no date
    QDate completionDate;  // likewise
    QString resource;      // the author name
    Priority priority = Priority::Low;
    // The status of a converted item is always "not started".
};
struct TodoConversion {
    QList<ConvertedTodoItem> items;
    QString movedTo;  // the new name of "todo.xml"
};
// Converts "todo.xml" once: reads it, moves it to "_todo.xml" (or
// "_todo2.xml", ... when that exists) and only then returns its rows, so a
// file that could not be moved is never converted twice. Dates are read in
// the locale's short format (or ISO); a row's bad fields become empty.
LoadResult<TodoConversion> ConvertOldTodoList(const QString &userFolder, const QString &authorName,
                                              const QLocale &locale = QLocale::system(),
                                              const QDateTime &now = QDateTime::currentDateTime());

// The saved file-browser views: read only when both files exist.
struct FileBrowserSnapshots {
    QByteArray views;   // "filebrowsersnapshots_data.txt", the view store's own stream
    QStringList names;  // "filebrowsersnapshots_content.txt", one name per line
};
LoadResult<FileBrowserSnapshots> ReadFileBrowserSnapshots(const QString &userFolder, const CodePage &codePage);

// Deletes the listed files, each up to 10 tries 10 ms apart; names that
// could not be deleted stay in the list.
void DeleteTempFiles(QStringList &files);

// The user data files that the main window reads when it is first shown and
// writes when it closes.
enum class UserFile {
    Mru,
    LastOpenedFiles,
    TemplatePhp,
    Colors,
    SearchHistory,
    DeclarationsHistory,
    TodoColumns,
    Todo,
    FileBrowser,
};
QString UserFileName(UserFile file);

struct UserData {
    QStringList mru;
    QStringList lastOpenedFiles;
    EditorText templatePhp{DefaultPhpTemplate(), true};
    CustomColors colors = NoCustomColors();
    QStringList searchHistory;
    QStringList declarationsHistory;
    QByteArray todoColumns;  // the todo component's own formats
    QByteArray todoItems;
    EditorText fileBrowser;  // first line: the file browser's folder
};

// Holds the data of the user data files and what became of each file. A
// file that failed to read is not written back at close, so it stays as it
// was; once the user changes that data (markChanged) it is written, after a
// ".bak" copy of the old file.
class UserDataFiles {
public:
    UserDataFiles(QString folder, CodePage codePage);

    const QString &folder() const { return m_folder; }
    QString path(UserFile file) const { return m_folder + UserFileName(file); }
    UserData &data() { return m_data; }
    const UserData &data() const { return m_data; }
    void setCodePage(const CodePage &codePage) { m_codePage = codePage; }

    // Reads one file; its data is replaced only on success. Returns the status
    // and, on failure, the message to report.
    LoadResult<bool> load(UserFile file);
    SaveResult save(UserFile file);
    void markChanged(UserFile file);
    bool loadFailed(UserFile file) const;

    // The first-show files in their order (recent files, custom colours,
    // histories, file-browser lines); the messages of the files that failed.
    // Each file is read even when an earlier one failed. The todo list's two
    // files are not among them: the todo panel reads them and writes them
    // after every change.
    QStringList loadFirstShowFiles();
    // The close files in their order (recent files, template, colours,
    // histories, file-browser lines, documents to reopen); the messages of
    // the files that could not be written.
    QStringList saveCloseFiles();

private:
    enum class State { NotRead, Loaded, Missing, Failed, FailedButChanged };
    QString m_folder;
    CodePage m_codePage;
    UserData m_data;
    std::array<State, 9> m_states{};
};

}  // namespace kx
