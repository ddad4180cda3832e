#pragma once
// The main window as the subsystems built on the documents see it: the open
// documents, the insertion channel, the settings, the status line, folders
// and temporary files, the panels, the preferences and the loaded project.
// The main window implements it; a subsystem gets it in its registration
// function and keeps it, and its tests hand it a small fake.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QLabel;
class QObject;
class QWidget;
class TCommandRegistry;
class THighlighterSet;
class TMainChildForm;

// The loaded project as far as others read it (the project subsystem sets it).
struct TProjectInfo {
  bool loaded = false;
  QString title;
  QString rootFolder;          // ends with "/"
  QStringList libraryFolders;  // in their order, each ending with "/"
  // The project's own local web server, as the projects file holds it
  // ("1" in serverUseLocalhost switches it on).
  QString serverUseLocalhost, serverLocalhost, serverPort, serverLocalPath;
};

class IMainServices {
public:
  virtual ~IMainServices() = default;

  // The main window, as parent of dialogs.
  virtual QWidget* MainWindow() = 0;
  virtual TCommandRegistry& Commands() = 0;
  // "Kestrix 2007 Professional", the program's title.
  virtual QString ApplicationTitle() const = 0;

  // Documents. The active one is null while none is open; the list is in
  // window order.
  virtual TMainChildForm* ActiveDocument() const = 0;
  virtual QList<TMainChildForm*> DocumentWindows() const = 0;
  // A local path, or "ftp://[site]path" (downloaded when allowRemote).
  // True when the document is open and active afterwards.
  virtual bool OpenDocument(const QString& path, const QString& extension, bool allowRemote) = 0;
  // Brings the window to front and focuses its editor.
  virtual void ActivateDocument(TMainChildForm* form) = 0;
  // A remote document ("ftp://[site]path") made of downloaded bytes: into a
  // new window (window null), or, after an upload under a new name, into
  // the given one, whose text stays. The window keeps the login it is saved
  // back with. Null when the bytes cannot be read as text (said in a message).
  virtual TMainChildForm* AttachRemoteDocument(const QByteArray& data, const QString& host, TMainChildForm* window,
                                               const QString& siteName, bool passive, int port,
                                               const QString& remotePath, const QString& password,
                                               const QString& user) = 0;
  // A new, empty "Untitled N" document with the defaults of the settings.
  virtual TMainChildForm* NewDocument() = 0;
  // After documents were opened or closed other than through the window
  // (count -1: count them now).
  virtual void UpdateDocumentCommands(int count = -1) = 0;

  // The insertion channel into the active document; nothing happens while
  // no document is open. Texts are inserted exactly as given: no escape is
  // interpreted, and their line breaks become the document's.
  //
  // Puts the texts around the selection, which stays selected; without a
  // selection the caret ends between them. One undo step.
  virtual void WrapSelection(const QString& opening, const QString& closing) = 0;
  // Inserts `text`, in which CaretMarker() stands where the selection goes
  // (the trimmed selection is appended when there is no marker) and where
  // the caret ends. One undo step.
  virtual void InsertWithCaretMarker(const QString& text) = 0;
  // Replaces the selection by `text` (a dialog's finished result), caret
  // after it. One undo step. Returns false (text not inserted) when no
  // document is open.
  virtual bool MemoInsert(const QString& text) = 0;
  // The marker of InsertWithCaretMarker: a private-use character that
  // never stands in a user's text.
  static QString CaretMarker() { return QString(QChar(0xE000)); }

  // Settings by control name ("edt_database", "cbVersionPHP",
  // "FontDialog1.Font"). Values: bool for check boxes and radio buttons,
  // int for numbers and list indexes, QString for texts, uint for colours
  // (the settings file's colour value), QFont for fonts. An unknown name
  // reads as an invalid QVariant; setting it returns false.
  virtual QVariant Setting(const QString& name) const = 0;
  virtual bool SetSetting(const QString& name, const QVariant& value) = 0;
  // Runs `changed` after the settings were changed as a whole (the
  // preferences accepted), until `context` is destroyed.
  virtual void WatchSettings(QObject* context, std::function<void()> changed) = 0;
  // Runs `changed` with the active document each time another document
  // becomes the active one (null once none is open) or the active one is
  // saved under a new name, until `context` is destroyed.
  virtual void WatchActiveDocument(QObject* context, std::function<void(TMainChildForm*)> changed) = 0;
  QString SettingText(const QString& name) const { return Setting(name).toString(); }
  bool SettingChecked(const QString& name) const { return Setting(name).toBool(); }
  int SettingNumber(const QString& name) const { return Setting(name).toInt(); }

  // The status line: a passing message, and the named labels of the
  // status bar ("ProjectLabel", "lblSyntaxError", "ParseStatusLabel"...),
  // made on first request.
  virtual void ShowStatusMessage(const QString& text, int timeoutMs = 10000) = 0;
  virtual QLabel* StatusLabel(const QString& name) = 0;
  // A stored file that could not be read. While the program starts, the
  // text joins the one start-up report (said once) and true comes back;
  // afterwards false, and the caller says it as it would.
  virtual bool ReportAtStartup(const QString& text) {
    Q_UNUSED(text);
    return false;
  }

  // Folders, each ending with "/".
  virtual QString UserDataFolder() const = 0;
  virtual QString ProgramFolder() const = 0;
  // The text new PHP documents start from (the user's template, as the
  // preferences last changed it).
  virtual QString PhpTemplate() const = 0;
  // The documents' highlighters: their colours and the shared SQL dialect.
  virtual THighlighterSet& Highlighters() = 0;
  // Temporary files: a new empty one ("kx" + unique + ".tmp" + extension,
  // empty on failure), and registering a file to delete at program end.
  virtual QString MakeTempFileName(const QString& extension) = 0;
  virtual void AddTempFile(const QString& path) = 0;
  // Opens a file, folder or http/https/mailto address with the desktop's
  // program; anything else is refused.
  virtual bool ShellOpen(const QString& target) = 0;

  // The preferences dialog at a page ("editor", "php manual", "debug",
  // "integration", "web search"...).
  virtual void ShowPreferences(const QString& page) = 0;
  // The same as a step of a window that goes on with the answer: returns
  // once the dialog is closed, and an Apply from it leaves the open
  // documents as they are.
  virtual void ShowPreferencesAndWait(const QString& page) = 0;

  // Dock panels and tool-panel pages by id (panels "PanelFTP",
  // "PanelDebug"...; pages "PageCodeExplorer", "PageCodeLib"...). A panel
  // or page makes its content the first time it is shown.
  virtual void ShowPanel(const QString& id) = 0;
  virtual void HidePanel(const QString& id) = 0;
  virtual bool IsPanelVisible(const QString& id) const = 0;
  virtual void SetPanelCaption(const QString& id, const QString& caption) = 0;
  // The panel's content, made now if it was not yet; null when unknown.
  virtual QWidget* PanelContent(const QString& id) = 0;
  virtual void ShowToolPage(const QString& id) = 0;
  virtual QString ActiveToolPage() const = 0;

  // The loaded project.
  virtual TProjectInfo CurrentProject() const = 0;
  virtual void SetCurrentProject(const TProjectInfo& project) = 0;
};
