#pragma once
// The window of one open document inside the main window: its editor, where
// the document lives and how it is stored, its highlighter, Save and Save As,
// the close query, the status it reports and the outside-change check.

#include "documents/documentsettings.h"
#include "documents/highlighterchoice.h"
#include "documents/textdocument.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QActionGroup;
class QIODevice;
class QTimer;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QsciLexer;
class TEditMemo;
class TEditorAutoCorrect;
class THighlighterSet;
class TMainChildForm;
class IMainServices;
class TBraceMatcher;
class TCodeTemplateExpander;
class TDocumentMarks;
class TDocumentPopup;

// What the main window shows about the active document.
struct TDocumentStatus {
  QString folder;    // InfoLabel: " " + folder with its trailing "/"
  QString position;  // PositionLabel: six blanks + "Ln %6d : Col %3d"
  bool modified = false;
  bool canUndo = false;
  bool canRedo = false;
  bool selAvail = false;
  QString caption;
  // Colour attribute of the text at the caret ("HTML: " or "XHTML: " for the
  // markup ones), empty when the highlighter has none there.
  QString attribute;
};

// The main window as a document window sees it.
class IDocumentHost {
public:
  virtual ~IDocumentHost() = default;
  virtual const TDocumentSettings& DocumentSettings() const = 0;
  virtual THighlighterSet& Highlighters() = 0;
  virtual QString UserFolder() const = 0;
  virtual void ShowDocumentStatus(TMainChildForm* form, const TDocumentStatus& status) = 0;
  // Another open document (not `except`) has this location.
  virtual bool IsDocumentOpen(const TDocumentLocation& location, const TMainChildForm* except) const = 0;
  virtual void AddRecentFile(const QString& path) = 0;
  virtual void BringDocumentToFront(TMainChildForm* form) = 0;
  // Code manager reports.
  virtual void DocumentActivated(TMainChildForm* form) = 0;
  virtual void DocumentEdited(TMainChildForm* form) = 0;
  virtual void DocumentRenamed(TMainChildForm* form, const QString& newName) = 0;
  virtual void DocumentClosing(TMainChildForm* form) = 0;
  // A window refused to close (FCloseAborted).
  virtual void CloseRefused() = 0;
  // Opens the colour editor of the highlighters.
  virtual void ConfigureHighlighters() = 0;
  // A file dropped on the editor opens as a document of its own.
  virtual void OpenDroppedFile(const QString& path) = 0;
  // Uploads a remote document; false when it did not reach the server.
  virtual bool SaveRemoteDocument(TMainChildForm* form) = 0;
  // The error label of the status area (empty texts clear it).
  virtual void ShowSyntaxErrorLabel(const QString& caption, const QString& hint) {
    Q_UNUSED(caption);
    Q_UNUSED(hint);
  }
  // A completion list is open: the error hint stays closed.
  virtual bool IsCompletionVisible() const { return false; }
  // The main window's services (commands and their keys, settings by name,
  // opening files, the project); null where there is no main window.
  virtual IMainServices* MainServices() { return nullptr; }
};

// The window's pages: the editor, or the preview page that one of the three
// preview buttons shows.
enum class TDocumentView { Edit, HtmlPreview, Run, Localhost };

// What the run and preview tools put into every document window: they run
// the view buttons and their drop-down menus, and make the preview page's
// content the first time it is shown.
struct TDocumentPreviewHooks {
  std::function<void(TMainChildForm& form, TDocumentView view)> viewClicked;
  std::function<void(TMainChildForm& form, TDocumentView view, QMenu& menu)> menuAboutToShow;
  std::function<QWidget*(TMainChildForm& form, QWidget* parent)> createPreviewPage;
};

// The questions and messages of the document windows; tests answer them.
struct TDocumentDialogs {
  std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons)>
      ask;
  std::function<void(QWidget* parent, const QString& text)> error;
  // Save As: returns the chosen path, empty on Cancel.
  std::function<QString(QWidget* parent, const QString& folder, const QString& fileName, const QString& filter,
                        const QString& defaultExt)>
      saveFileName;
};

// The Save As dialog. A target that `refusal` gives a reason against (in
// use by another document, read-only) is refused while the dialog stays
// open; only a target that may be written is asked about before a file is
// replaced, so no name is asked about twice.
class TSaveAsDialog : public QFileDialog {
  Q_OBJECT

public:
  TSaveAsDialog(QWidget* parent, const QString& folder, const QString& filter);
  std::function<QString(const QString& target)> refusal;
  // The file chosen: a typed name holding double quotes as typed, else
  // the dialog's selection.
  QString ChosenFile() const;

public slots:
  void accept() override;

private:
  QString TypedNameWithQuotes() const;
  QString m_typedFile;
};

class TMainChildForm : public QWidget {
  Q_OBJECT

public:
  explicit TMainChildForm(IDocumentHost& host, QWidget* parent = nullptr);
  ~TMainChildForm() override;

  static TDocumentDialogs& Dialogs();
  static TDocumentPreviewHooks& PreviewHooks();

  TEditMemo* EditMemo() const { return m_editMemo; }
  IMainServices* MainServices() const { return m_host.MainServices(); }
  const TDocumentSettings& DocumentSettings() const { return Settings(); }
  // Bookmarks and marks, matching brackets and automatic closing, the
  // Ctrl+J templates and the editor's pop-up menu.
  TDocumentMarks* Marks() const { return m_marks; }
  TBraceMatcher* Braces() const { return m_braces; }
  TCodeTemplateExpander* Templates() const { return m_templates; }
  TDocumentPopup* Popup() const { return m_popup; }
  bool WordWrap() const;
  void SetWordWrap(bool on);
  // The editor toolbar above or below the editor.
  enum class TToolbarDock { Top, Bottom };
  void SetToolbarDock(TToolbarDock dock);
  TToolbarDock ToolbarDock() const { return m_toolbarDock; }
  // Corrects listed words while the user types (the user's list and options
  // come with actUpdate).
  TEditorAutoCorrect* AutoCorrect() const { return m_autoCorrect; }

  // Puts a loaded document into the window (its text, encoding, mark,
  // line breaks, location and file time).
  void LoadDocument(const TTextDocument& document);
  const TTextDocument& Document() const { return m_document; }
  const TDocumentLocation& Location() const { return m_document.location(); }
  // Local path, path on the server, or "Untitled N".
  QString FileName() const { return m_document.location().path(); }
  bool IsRemote() const { return m_document.location().isRemote(); }
  // Text after the last "/".
  QString DocumentDisplayName() const { return m_document.location().fileName(); }
  // "ftp://[site]path", the form the recent files and the reopen list keep.
  QString RemoteDocumentUrl() const;

  void SetDocumentFileName(const TDocumentLocation& location);
  void SetRemoteSite(const QString& host, const QString& user, const QString& password, int port, bool passive);
  // The login a remote document is saved back with (the password in memory only).
  QString RemoteHost() const { return FHost; }
  QString RemoteUser() const { return FUser; }
  QString RemotePassword() const { return FPassword; }
  int RemotePort() const { return FPort; }
  bool RemotePassive() const { return FPassive; }
  // The site requires TLS: the save goes back the same way.
  void SetRemoteTls(bool tls) { FRemoteTls = tls; }
  bool RemoteTls() const { return FRemoteTls; }
  // The bytes a save would write (the document's encoding, mark and line
  // breaks), for uploads; the document's state is unchanged.
  TIoResult<QByteArray> SaveDocumentToStream() const;
  QString Caption() const { return m_caption; }
  QString TabCaption() const;
  QString TabHint() const;

  TSyntaxItem SyntaxItem() const { return m_syntax; }
  // A highlighter item chosen (menu click, or by the file's extension).
  void SetSyntax(TSyntaxItem item);
  void SetSqlDialect(int dialect);
  QString SyntaxButtonCaption() const;
  QString CurrentLexerLanguage() const;

  TSynEncoding Encoding() const { return m_document.encoding(); }
  // The encoding the document is saved in. An unmodified local file is
  // read again in it (a modified one after asking), so that a file that was
  // shown in the wrong encoding is put right rather than saved wrong.
  void SetEncoding(TSynEncoding encoding);
  // Reads the document's file again in the encoding; false when it cannot
  // be read or its bytes are no text in that encoding (nothing changed then).
  bool RereadAs(TSynEncoding encoding);
  bool WithBom() const { return m_document.withBom(); }
  void SetWithBom(bool withBom);
  void SetDefaultExt(const QString& ext) { FDefaultExt = ext; }
  TLineBreakFormat LineBreakFormat() const { return m_document.lineBreakFormat(); }
  // Every line break of the text becomes the format's; the document is
  // then modified.
  void SetLineBreakFormat(TLineBreakFormat format);

  void SetCodeManagerLinked(bool value) { FCodeManagerLinked = value; }
  bool CodeManagerLinked() const { return FCodeManagerLinked; }
  void AddTempFile(const QString& path) { FTempFiles << path; }
  void DeleteTempFiles();
  const QStringList& TempFiles() const { return FTempFiles; }
  // Writes the editor's text to a file with the document's encoding, mark
  // and line breaks; the document's own name and state stay.
  TIoOutcome SaveDocumentToFile(const QString& path) const;

  // The view buttons: a click runs its tool (the Edit button shows the
  // editor); ShowView only switches the page and marks the button.
  void ClickViewButton(TDocumentView view);
  void ShowView(TDocumentView view);
  TDocumentView View() const { return m_view; }
  bool IsViewEnabled(TDocumentView view) const;
  // The preview page's content, made on the first call.
  QWidget* PreviewPage();

  // Save and Save As: false when nothing was written (the document then
  // stays modified).
  bool actSave();
  bool actSaveAs();
  // Why Save As may not write the target (empty when it may).
  QString SaveAsRefusal(const QString& target) const;
  // Settings into the editor and the highlighter.
  void actUpdate();
  void ApplyNewDocumentDefaults();

  void FormActivate();
  // Gives the program's command keys precedence over the editor's own.
  void YieldCommandKeys();
  // Another document (or another program) became active.
  void FormDeactivate();
  void UpdateEditorStatus();
  void UpdateDocumentCaption();
  TDocumentStatus Status() const;
  QString AttributeAtCaret() const;
  // Offers to reload the file when another program changed it.
  void CheckFileChanged();
  // After a command of the program changed the file on disk: reads it
  // again, at once when the editor holds no unsaved edits, else after the
  // reload question. True when the file was read back in.
  bool ReloadChangedFile();

  // The PHP error mark: line 0 removes it; a line above 0 marks it with the
  // message as the hint.
  void ShowPhpError(int line, const QString& message);
  int PhpErrorLine() const { return m_phpErrorLine; }
  QString PhpErrorHint() const { return m_phpErrorMessage; }
  // Opens the hint at the start of the line below the error line.
  void ShowPhpErrorHint();
  void ShowPhpErrorHintAfterClick();
  // Closes it when it is still showing.
  void ClosePhpErrorHint();
  // Removes the result marks of Find All and Replace All.
  void actClearMarks();
  // The editor takes the focus back after a command.
  void ResetEditorCaret();
  // The same into a stream (an upload).
  TIoOutcome SaveDocumentToStream(QIODevice& stream) const;

  // Mark pictures of the editor.
  static constexpr int PhpErrorImage = 13;
  static constexpr int ResultMarkImage = 20;
  // Asks whether the window may close (saving it when the user says so),
  // without closing it; a refusal is told to the host.
  bool CloseQuery();
  // The next close skips the question: the caller asked it already.
  void AgreeToClose() { FCloseAgreed = true; }

signals:
  void captionChanged();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildToolbar();
  void BuildEditing();
  void ApplyGutter(bool visible);
  void ApplySelectionMode(int mode);
  void BuildViewButtons(QToolBar* toolbar);
  void EnableViewButtons();
  void ApplyLexer();
  void EditMemoChange();
  void EditMemoStatusChange();
  bool WriteTo(const QString& path);
  // Asks the reload question for a file changed outside; true when the
  // file was read back in (the edits are gone).
  bool AskReload();
  void ReloadDocument(const TTextDocument& document);
  void UpdateSyntaxItemCaptions();
  void FormClose();
  const TDocumentSettings& Settings() const;

  IDocumentHost& m_host;
  TEditMemo* m_editMemo = nullptr;
  TEditorAutoCorrect* m_autoCorrect = nullptr;
  TTextDocument m_document;
  QsciLexer* m_lexer = nullptr;
  QString m_lexerKey;
  TSyntaxItem m_syntax = TSyntaxItem::None;
  bool m_iniLexer = false;
  int m_selectionMode = -1;  // the setting last applied
  QString m_caption;

  QStackedWidget* m_pages = nullptr;
  QWidget* panel_preview = nullptr;
  QWidget* m_previewContent = nullptr;
  TDocumentView m_view = TDocumentView::Edit;
  QToolButton* m_viewButtons[4] = {};
  QToolButton* btn_syntax = nullptr;
  TDocumentMarks* m_marks = nullptr;
  TBraceMatcher* m_braces = nullptr;
  TCodeTemplateExpander* m_templates = nullptr;
  TDocumentPopup* m_popup = nullptr;
  TToolbarDock m_toolbarDock = TToolbarDock::Top;
  QMenu* PopupEditorHighlighters = nullptr;
  QActionGroup* m_syntaxGroup = nullptr;
  QActionGroup* m_dialectGroup = nullptr;

  QTimer* tPhpErrorHint = nullptr;
  int m_phpErrorHandle = -1;
  int m_phpErrorLine = 0;
  QString m_phpErrorMessage;
  QString m_phpErrorHintShown;  // the text of the open hint; the message may change meanwhile

  bool FCodeManagerLinked = false;
  bool FCheckingChange = false;
  bool FClosed = false;
  bool FCloseAgreed = false;
  QString FDefaultExt;
  QStringList FTempFiles;
  QString FHost, FUser, FPassword;  // FPassword: memory only, never shown
  int FPort = 21;
  bool FPassive = true;
  bool FRemoteTls = false;
};
