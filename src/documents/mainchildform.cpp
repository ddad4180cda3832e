/*
 * A document window. TMainChildForm stacks an editor toolbar (view buttons, highlighter menu,
 * hidden wrap and gutter buttons, file list and close buttons) above a QStackedWidget that holds
 * the TEditMemo and a preview panel. It reaches the rest of the program through IDocumentHost,
 * MainServices(), and the static Dialogs() and PreviewHooks(). The editor holds the text, while
 * m_document keeps the location, encoding, BOM, line breaks and file stamp, and is copied together
 * with the editor's text for every save. actUpdate pushes the host's settings into the control and
 * ends in ApplyLexer, which builds a new lexer only when its key changes. Saving, Save As,
 * reloading after outside changes and closing all ask and report through the Dialogs() callables.
 */
#include "documents/mainchildform.h"

#include "documents/bracematch.h"
#include "documents/documentmarks.h"
#include "documents/documentpopup.h"
#include "documents/autocorrect.h"
#include "documents/editmemo.h"
#include "documents/highlighters.h"
#include "documents/mainservices.h"
#include "documents/templateexpander.h"
#include "lexer/qsci/webLexQsciLexer.h"
#include "platform/commands/commandregistry.h"
#include "platform/inifile.h"
#include "platform/widgets/messagebox.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

namespace {

// QScintilla keeps a layout for every line of the document while wrapping,
// and every styling step then walks all of them: colouring a large file
// becomes quadratic. A page's worth of layouts is enough.
void SetWrapMode(QsciScintilla* sci, QsciScintilla::WrapMode mode) {
  sci->setWrapMode(mode);
  sci->SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_PAGE);
}

}  // namespace

namespace {

// As the File Encoding menu names them.
QString encodingCaption(TSynEncoding encoding) {
  // Any value without a case of its own, seAnsi included, is named "ANSI".
  switch (encoding) {
    case seUTF8: return QStringLiteral("UTF-8");
    case seUTF16LE: return QStringLiteral("UTF-16 LE");
    case seUTF16BE: return QStringLiteral("UTF-16 BE");
    case seAnsi: break;
  }
  return QStringLiteral("ANSI");
}

QColor rgbColor(quint32 rgb) {
  // The settings hold colours as 0xRRGGBB without alpha; setting the top byte makes them opaque,
  // so 0x336699 becomes an opaque QColor and never a transparent one.
  return QColor(QRgb(0xFF000000u | rgb));
}

QString folderOf(const TDocumentLocation& location) {
  if (location.isUntitled())
    return QString();
  const QString path = location.path();
  // Keeps the path up to and including its last slash: "/home/a/b.php" gives "/home/a/". A path
  // without a slash gives an empty string, because lastIndexOf returns -1 and adding 1 gives 0.
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Save As proposes the filter and the extension of the document's language.
struct TSaveAsChoice {
  QString filter;
  QString defaultExt;
};

TSaveAsChoice saveAsChoice(TSyntaxItem item, const QString& defaultExt) {
  // The HTML filter wins over the item whenever the default extension is "html", so a PHP document
  // whose FDefaultExt is "html" is offered HTML.
  if (item == TSyntaxItem::HTML || defaultExt == QLatin1String("html"))
    return {QStringLiteral("HTML (*.htm *.html *.xhtml *.shtml *.shtm)"), QStringLiteral("html")};
  switch (item) {
    case TSyntaxItem::CSharp: return {QStringLiteral("C# (*.cs)"), QStringLiteral("cs")};
    case TSyntaxItem::CSS: return {QStringLiteral("Cascading Style Sheet (*.css)"), QStringLiteral("css")};
    case TSyntaxItem::JS: return {QStringLiteral("JavaScript (*.js)"), QStringLiteral("js")};
    case TSyntaxItem::PHP:
    case TSyntaxItem::Multi:
      return {QStringLiteral("PHP (*.php *.php3 *.php4 *.php5 *.phtml *.inc *.tpl)"), QStringLiteral("php")};
    case TSyntaxItem::Python: return {QStringLiteral("Python (*.py)"), QStringLiteral("py")};
    case TSyntaxItem::Ruby: return {QStringLiteral("Ruby (*.rb *.rbw)"), QStringLiteral("rb")};
    case TSyntaxItem::SQL: return {QStringLiteral("SQL (*.sql)"), QStringLiteral("sql")};
    case TSyntaxItem::XML: return {QStringLiteral("XML (*.xml *.xsd *.xsl *.xslt *.dtd)"), QStringLiteral("xml")};
    case TSyntaxItem::Java: return {QStringLiteral("Java (*.java)"), QStringLiteral("java")};
    case TSyntaxItem::VB: return {QStringLiteral("MS VBScript (*.vbs)"), QStringLiteral("vbs")};
    case TSyntaxItem::Perl: return {QStringLiteral("Perl (*.pl *.pm *.cgi)"), QStringLiteral("pl")};
    default: break;
  }
  // Languages without their own filter, None among them, get All Files and no default extension.
  return {QStringLiteral("All Files (*)"), QString()};
}

// A file nobody may write is marked read-only even for a user (root) whom
// the system would let write it anyway; saving over it would also drop the mark.
bool isReadOnlyFile(const QString& path) {
  const QFileInfo info(path);
  constexpr QFileDevice::Permissions kAnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                                 QFileDevice::WriteOther;
  // A path that does not exist is never read-only, so a new Save As target passes this test.
  return info.exists() && (!info.isWritable() || !(info.permissions() & kAnyWrite));
}

}  // namespace

TDocumentDialogs& TMainChildForm::Dialogs() {
  // One static set is built on first use and returned by reference, so every window shares the
  // same question, error and Save As callables.
  static TDocumentDialogs dialogs{
      [](QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
        return PlainMessageBox(parent, QMessageBox::Question, text, buttons);
      },
      [](QWidget* parent, const QString& text) {
        PlainMessageBox(parent, QMessageBox::Critical, text);
      },
      [](QWidget* parent, const QString& folder, const QString& fileName, const QString& filter,
         const QString& defaultExt) {
        // All Files is always appended to the language's filter. The refusal check is attached
        // only when the parent really is a TMainChildForm.
        TSaveAsDialog dialog(parent, folder, filter + QStringLiteral(";;All Files (*)"));
        if (auto* form = qobject_cast<TMainChildForm*>(parent))
          dialog.refusal = [form](const QString& target) { return form->SaveAsRefusal(target); };
        dialog.setDefaultSuffix(defaultExt);
        dialog.selectFile(fileName);
        // A cancelled dialog yields an empty name, which the callers take as no target.
        return dialog.exec() == QDialog::Accepted ? dialog.ChosenFile() : QString();
      }};
  return dialogs;
}

TSaveAsDialog::TSaveAsDialog(QWidget* parent, const QString& folder, const QString& filter)
    : QFileDialog(parent, QStringLiteral("Save As"), folder, filter) {
  setAcceptMode(QFileDialog::AcceptSave);
  // The question before replacing is asked here, after the refusals; a
  // native dialog would ask it before this class sees the name.
  setOption(QFileDialog::DontConfirmOverwrite);
  // QFileDialog's own widgets are needed for the accept() override to run and for the
  // "fileNameEdit" line edit that TypedNameWithQuotes looks up.
  setOption(QFileDialog::DontUseNativeDialog);
}

QString TSaveAsDialog::ChosenFile() const {
  // m_typedFile is set only when accept() took a name containing quotes as typed; otherwise Qt's
  // selection is used, and it is empty when nothing was selected.
  if (!m_typedFile.isEmpty())
    return m_typedFile;
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

// Qt's file dialog reads a typed name with double quotes in it as a list of
// quoted names ("a" "b") and would save under a piece of it, without a word.
// Such a name is taken as it was typed; a name wrapped in one pair of quotes
// is left to Qt, which drops the quotes.
QString TSaveAsDialog::TypedNameWithQuotes() const {
  const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // When the line edit cannot be found, nothing counts as typed and Qt's own reading of the name
  // stands.
  const QString typed = edit ? edit->text().trimmed() : QString();
  // "\"a.txt\"" (size 7, two quotes, one at each end) counts as wrapped and is left to Qt. "a\"b"
  // is taken as typed. "\"\"" is too short to count as wrapped, so it is taken as typed.
  const bool wrapped =
      typed.size() > 2 && typed.count(u'"') == 2 && typed.startsWith(u'"') && typed.endsWith(u'"');
  if (!typed.contains(u'"') || wrapped)
    return {};
  QString path = QDir(directory()).absoluteFilePath(typed);
  // The default suffix is added only when the typed name has none: "x\"y" with suffix "php"
  // becomes "<folder>/x\"y.php".
  if (QFileInfo(typed).suffix().isEmpty() && !defaultSuffix().isEmpty())
    path += QStringLiteral(".") + defaultSuffix();
  return path;
}

void TSaveAsDialog::accept() {
  // Cleared first so that a name kept by an earlier attempt that was refused cannot be returned
  // later.
  m_typedFile.clear();
  const QString typed = TypedNameWithQuotes();
  const QString target = typed.isEmpty() ? selectedFiles().value(0) : typed;
  if (!typed.isEmpty()) {
    const QFileInfo info(typed);
    // These two checks apply only to a name taken as typed; Qt checks the names it reads itself.
    if (!info.dir().exists()) {
      TMainChildForm::Dialogs().error(
          this, QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(info.path())));
      return;
    }
    if (info.isDir()) {
      TMainChildForm::Dialogs().error(
          this, QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(info.filePath())));
      return;
    }
  }
  // A folder target skips the refusal and the replace question and is left to QFileDialog::accept.
  // A typed folder name has already been turned away above.
  if (!target.isEmpty() && !QFileInfo(target).isDir()) {
    const QString refused = refusal ? refusal(target) : QString();
    if (!refused.isEmpty()) {
      TMainChildForm::Dialogs().error(this, refused);
      return;
    }
    // The replace question is asked here because DontConfirmOverwrite is set. Any answer but Yes
    // keeps the dialog open.
    if (QFileInfo::exists(target) &&
        TMainChildForm::Dialogs().ask(this,
                                      QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                          .arg(QFileInfo(target).fileName()),
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  if (typed.isEmpty()) {
    QFileDialog::accept();
    return;
  }
  // done() bypasses QFileDialog::accept, so Qt never splits the quoted name; ChosenFile() then
  // returns this path.
  m_typedFile = QFileInfo(typed).absoluteFilePath();
  done(QDialog::Accepted);
}

TDocumentPreviewHooks& TMainChildForm::PreviewHooks() {
  // The hooks start out empty, and every use in this file tests a hook before calling it.
  static TDocumentPreviewHooks hooks;
  return hooks;
}

TMainChildForm::TMainChildForm(IDocumentHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName(QStringLiteral("MainChildForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolbar();
  // The toolbar is looked up by the object name that BuildToolbar gave it.
  layout->addWidget(findChild<QToolBar*>(QStringLiteral("EditorToolbar")));
  m_editMemo = new TEditMemo(this);
  m_editMemo->setObjectName(QStringLiteral("EditMemo"));
  m_pages = new QStackedWidget(this);
  // Page 0 is the editor and page 1 the preview panel; ShowView relies on the editor being at
  // index 0.
  m_pages->addWidget(m_editMemo->widget());
  panel_preview = new QWidget(m_pages);
  panel_preview->setObjectName(QStringLiteral("panel_preview"));
  auto* previewLayout = new QVBoxLayout(panel_preview);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  m_pages->addWidget(panel_preview);
  layout->addWidget(m_pages);
  setFocusProxy(m_editMemo->widget());
  m_autoCorrect = new TEditorAutoCorrect(m_editMemo);

  QsciScintilla* sci = m_editMemo->scintilla();
  // Margins are set up before any settings exist; actUpdate applies the showGutter setting
  // afterwards.
  ApplyGutter(true);
  sci->setCaretLineVisible(true);
  // BuildEditing creates the marks, brace matcher, templates and popup, which actUpdate uses, so
  // it has to run before actUpdate.
  BuildEditing();

  ApplyNewDocumentDefaults();
  SetDocumentFileName(m_document.location());
  // Applies the host's settings and builds the first lexer.
  actUpdate();
  m_editMemo->setModified(false);
  m_editMemo->setCaretXY({1, 1});

  m_editMemo->setMarkColours(PhpErrorImage, Qt::darkRed, QColor(255, 80, 80));
  tPhpErrorHint = new QTimer(this);
  tPhpErrorHint->setSingleShot(true);
  connect(tPhpErrorHint, &QTimer::timeout, this, [this] {
    // While the completion list is showing, the error tip is skipped rather than shown over it.
    if (!m_host.IsCompletionVisible())
      ShowPhpErrorHint();
  });

  connect(m_editMemo, &TEditMemo::changed, this, [this] { EditMemoChange(); });
  connect(m_editMemo, &TEditMemo::statusChanged, this, [this] { EditMemoStatusChange(); });
  connect(m_editMemo, &TEditMemo::modifiedChanged, this, [this] {
    UpdateDocumentCaption();
    UpdateEditorStatus();
  });
  // ApplyLexer rebuilds only when the language's generation or the other key parts changed. The
  // dialect menu is re-checked from the shared dialect, and an index outside the menu is ignored.
  connect(&m_host.Highlighters(), &THighlighterSet::changed, this, [this] {
    ApplyLexer();
    const QList<QAction*> dialects = m_dialectGroup->actions();
    const int dialect = int(m_host.Highlighters().sqlDialect());
    if (dialect < dialects.size())
      dialects.at(dialect)->setChecked(true);
  });

  connect(m_editMemo->scintilla(), &QsciScintillaBase::SCN_URIDROPPED, this, [this](const QUrl& url) {
    // Only local files are handed to the host; other dropped URLs are ignored.
    if (url.isLocalFile())
      m_host.OpenDroppedFile(url.toLocalFile());
  });

  UpdateEditorStatus();
}

// The lexer is a child of this form and is deleted with the QObject children after this body runs.
// It is taken off the control here, while both still exist.
TMainChildForm::~TMainChildForm() {
  // Destroyed with the main window (no close): the temporary files stay.
  if (m_lexer && m_editMemo)
    m_editMemo->scintilla()->setLexer(nullptr);
}

const TDocumentSettings& TMainChildForm::Settings() const {
  // The settings belong to the host and are shared by every document window.
  return m_host.DocumentSettings();
}

void TMainChildForm::BuildToolbar() {
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName(QStringLiteral("EditorToolbar"));
  toolbar->setIconSize(QSize(16, 16));
  // The view buttons come first; BuildEditing adds the remaining buttons to the same toolbar
  // later.
  BuildViewButtons(toolbar);
  btn_syntax = new QToolButton(toolbar);
  btn_syntax->setObjectName(QStringLiteral("btn_syntax"));
  btn_syntax->setText(QStringLiteral("Highlighters"));
  btn_syntax->setPopupMode(QToolButton::InstantPopup);
  PopupEditorHighlighters = new QMenu(btn_syntax);
  PopupEditorHighlighters->setObjectName(QStringLiteral("PopupEditorHighlighters"));
  m_syntaxGroup = new QActionGroup(this);
  m_syntaxGroup->setExclusive(true);
  const TSyntaxItem items[] = {TSyntaxItem::Multi, TSyntaxItem::PHP,  TSyntaxItem::HTML,   TSyntaxItem::CSS,
                               TSyntaxItem::XML,   TSyntaxItem::Perl, TSyntaxItem::JS,     TSyntaxItem::VB,
                               TSyntaxItem::Java,  TSyntaxItem::CSharp, TSyntaxItem::SQL,  TSyntaxItem::Python,
                               TSyntaxItem::Ruby,  TSyntaxItem::None};
  for (TSyntaxItem item : items) {
    QAction* action = nullptr;
    // SQL gets a submenu of dialects, and the submenu's menuAction stands in the exclusive group
    // as the SQL item, so SetSyntax checks it through its data like any other item.
    if (item == TSyntaxItem::SQL) {
      QMenu* sql = PopupEditorHighlighters->addMenu(syntaxItemCaption(item));
      m_dialectGroup = new QActionGroup(this);
      for (int i = 0; i < sqlDialectNames().size(); ++i) {
        QAction* dialect = sql->addAction(sqlDialectNames().at(i));
        dialect->setCheckable(true);
        // The initial check mark comes from the dialect shared by all windows.
        dialect->setChecked(i == int(m_host.Highlighters().sqlDialect()));
        m_dialectGroup->addAction(dialect);
        connect(dialect, &QAction::triggered, this, [this, i] { SetSqlDialect(i); });
      }
      action = sql->menuAction();
    } else {
      action = PopupEditorHighlighters->addAction(syntaxItemCaption(item));
      connect(action, &QAction::triggered, this, [this, item] { SetSyntax(item); });
    }
    action->setCheckable(true);
    // The item number in the data is what SetSyntax and UpdateSyntaxItemCaptions compare against.
    action->setData(int(item));
    action->setStatusTip(QStringLiteral("Syntax: ") + syntaxItemCaption(item));
    m_syntaxGroup->addAction(action);
  }
  PopupEditorHighlighters->addSeparator();
  QAction* configure = PopupEditorHighlighters->addAction(QStringLiteral("Configure Highlighters..."));
  configure->setObjectName(QStringLiteral("TBXItem8"));
  connect(configure, &QAction::triggered, this, [this] { m_host.ConfigureHighlighters(); });
  btn_syntax->setMenu(PopupEditorHighlighters);
  toolbar->addWidget(btn_syntax);
}

// ---------------------------------------------------------------- editing

namespace {

// Holds "Top" or "Bottom"; anything other than "Bottom" means the top.
const char* const kToolbarKey = "Toolbars/EditorToolbar/Dock";

// The file of the toolbar layouts, named from the folder of this moment.
kx::IniFile toolbarSettings() {
  // The path is fetched again on every call rather than kept.
  return kx::IniFile(kx::RegistryFilePath());
}

}  // namespace

void TMainChildForm::ApplyGutter(bool visible) {
  // Marks at the gutter's left edge, line numbers right of them.
  QsciScintilla* sci = m_editMemo->scintilla();
  sci->setMarginType(0, QsciScintilla::SymbolMargin);
  // Margin 0 shows every marker except the fold markers, and margin 1 shows line numbers with no
  // markers.
  sci->setMarginMarkerMask(0, ~QsciScintillaBase::SC_MASK_FOLDERS);
  sci->setMarginWidth(0, visible ? 16 : 0);
  sci->setMarginType(1, QsciScintilla::NumberMargin);
  sci->setMarginMarkerMask(1, 0);
  // The width is measured from six digits; an empty string gives a zero width, which hides the
  // numbers.
  sci->setMarginWidth(1, visible ? QStringLiteral("000000") : QString());
  sci->setMarginLineNumbers(1, visible);
  if (auto* button = findChild<QToolButton*>(QStringLiteral("btn_toolbar_gutter")))
    button->setChecked(visible);
}

void TMainChildForm::BuildEditing() {
  // The marks get callables for the settings, the current PHP error line, a click on the error
  // mark and the gutter popup. m_popup is only created below, but it is reached only when the
  // callable runs.
  m_marks = new TDocumentMarks(
      *m_editMemo,
      {[this]() -> const TDocumentSettings& { return Settings(); }, [this] { return m_phpErrorLine; },
       [this] { ShowPhpErrorHintAfterClick(); }, [this](QPoint at) { m_popup->PopupGutter(at); }},
      this);
  m_braces = new TBraceMatcher(
      *m_editMemo, {[this]() -> const TDocumentSettings& { return Settings(); }, [this] { return m_syntax; }}, this);
  // Every typed key passes through the brace matcher first, which receives it by reference.
  m_editMemo->setKeyPressHandler([this](QChar& key) { m_braces->KeyPress(key); });
  m_editMemo->addCommandHook([this](bool after, TEditorCommand command, QChar) {
    if (after && command == TEditorCommand::LineBreak)
      m_braces->AfterLineBreak();
  });
  m_templates = new TCodeTemplateExpander(this);
  m_templates->SetEditor(m_editMemo);
  m_popup = new TDocumentPopup(*this);
  // Redo on Ctrl+Y and Delete Line on Shift+Alt+Backspace: the control's own
  // line-delete key (Ctrl+Shift+L) belongs to Uncomment.
  m_editMemo->assignKeystroke(Qt::CTRL | Qt::Key_Y, TEditorKeyCommand::Redo);
  m_editMemo->assignKeystroke(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace, TEditorKeyCommand::DeleteLine);

  auto* toolbar = findChild<QToolBar*>(QStringLiteral("EditorToolbar"));
  // Returns the toolbar's action for the button, so hiding that action hides the button.
  auto addButton = [&](const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(toolbar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return toolbar->addWidget(button);
  };
  QAction* wrap = addButton("btn_toolbar_wordwrap", QStringLiteral("Wordwrap"), QStringLiteral("Wordwrap"));
  // The button is found by the object name addButton gave it.
  auto* wrapButton = findChild<QToolButton*>(QStringLiteral("btn_toolbar_wordwrap"));
  wrapButton->setCheckable(true);
  connect(wrapButton, &QToolButton::clicked, this, [this](bool on) { SetWordWrap(on); });
  QAction* gutter = addButton("btn_toolbar_gutter", QStringLiteral("Gutter"), QStringLiteral("Gutter"));
  auto* gutterButton = findChild<QToolButton*>(QStringLiteral("btn_toolbar_gutter"));
  gutterButton->setCheckable(true);
  // Starts checked, matching the visible gutter set up in the constructor.
  gutterButton->setChecked(true);
  connect(gutterButton, &QToolButton::clicked, this, [this](bool on) { ApplyGutter(on); });
  // Both stay off the toolbar; their items in the pop-up and View do the work.
  wrap->setVisible(false);
  gutter->setVisible(false);
  addButton("TBXButton2", QStringLiteral("..."), QStringLiteral("Select Files..."));
  connect(findChild<QToolButton*>(QStringLiteral("TBXButton2")), &QToolButton::clicked, this, [this] {
    // Runs the registered "aListFiles" command, and does nothing when there are no main services.
    if (IMainServices* services = MainServices())
      services->Commands().Trigger(QStringLiteral("aListFiles"));
  });
  addButton("Edit_Close", QStringLiteral("x"), QStringLiteral("Close document"));
  connect(findChild<QToolButton*>(QStringLiteral("Edit_Close")), &QToolButton::clicked, this, [this] { close(); });

  auto* dockMenu = new QMenu(toolbar);
  dockMenu->setObjectName(QStringLiteral("PopupEditorDock"));
  QAction* top = dockMenu->addAction(QStringLiteral("Editor Toolbar Position: Top"));
  top->setObjectName(QStringLiteral("btn_editortoolbar_position_top"));
  QAction* bottom = dockMenu->addAction(QStringLiteral("Editor Toolbar Position: Bottom"));
  bottom->setObjectName(QStringLiteral("btn_editortoolbar_position_bottom"));
  for (QAction* item : {top, bottom})
    item->setCheckable(true);
  connect(top, &QAction::triggered, this, [this] { SetToolbarDock(TToolbarDock::Top); });
  connect(bottom, &QAction::triggered, this, [this] { SetToolbarDock(TToolbarDock::Bottom); });
  // The check marks are refreshed from m_toolbarDock every time the menu opens.
  connect(dockMenu, &QMenu::aboutToShow, this, [this, top, bottom] {
    top->setChecked(m_toolbarDock == TToolbarDock::Top);
    bottom->setChecked(m_toolbarDock == TToolbarDock::Bottom);
  });
  toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(toolbar, &QWidget::customContextMenuRequested, this,
          [toolbar, dockMenu](QPoint at) { dockMenu->popup(toolbar->mapToGlobal(at)); });
  // Only a stored "Bottom" moves the toolbar at build time; the top is where it starts.
  if (toolbarSettings().read().value.value(QLatin1String(kToolbarKey)).toString() == QLatin1String("Bottom"))
    SetToolbarDock(TToolbarDock::Bottom);
}

bool TMainChildForm::WordWrap() const {
  // Any wrap mode other than none counts as wrapping.
  return m_editMemo->scintilla()->wrapMode() != QsciScintilla::WrapNone;
}

void TMainChildForm::SetWordWrap(bool on) {
  SetWrapMode(m_editMemo->scintilla(), on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  // The toolbar button and the popup item are kept in step with the mode; the popup item may be
  // absent.
  if (auto* button = findChild<QToolButton*>(QStringLiteral("btn_toolbar_wordwrap")))
    button->setChecked(on);
  if (QAction* item = m_popup->Item(QStringLiteral("itemWordwrap")))
    item->setChecked(on);
}

void TMainChildForm::SetToolbarDock(TToolbarDock dock) {
  auto* toolbar = findChild<QToolBar*>(QStringLiteral("EditorToolbar"));
  auto* box = qobject_cast<QVBoxLayout*>(layout());
  if (!toolbar || !box)
    return;
  // The toolbar is moved even when the place is unchanged, but only a change is written to the
  // file.
  const bool changed = dock != m_toolbarDock;
  m_toolbarDock = dock;
  box->removeWidget(toolbar);
  // Index 0 puts it above the pages; count() puts it after them.
  box->insertWidget(dock == TToolbarDock::Top ? 0 : box->count(), toolbar);
  if (!changed)
    return;
  const QString value = dock == TToolbarDock::Top ? QStringLiteral("Top") : QStringLiteral("Bottom");
  kx::IniFile settings = toolbarSettings();
  if (settings.read().value.value(QLatin1String(kToolbarKey)).toString() == value)
    return;  // the place this window was built with
  // The write is made as a user change, and a failed save is reported in an error box.
  const kx::SaveResult saved = settings.update(
      [&value](QVariantMap& values) { values.insert(QLatin1String(kToolbarKey), value); }, kx::IniFile::Change::ByUser);
  if (!saved.ok)
    Dialogs().error(this, saved.error);
}

// ---------------------------------------------------------------- pages

void TMainChildForm::BuildViewButtons(QToolBar* toolbar) {
  struct Button {
    const char* name;
    const char* caption;
    const char* menu;
  };
  // Button i shows view TDocumentView(i), so this table's order is the enum's order and the loop
  // bound of 4 is its size.
  static const Button buttons[] = {{"btn_edit", "Edit", nullptr},
                                   {"btn_internalpreview", "HTML Preview", "PopupEditorPreview"},
                                   {"btn_preview", "PHP Debug | Run", "PopupEditorDebug"},
                                   {"btn_localhost", "Localhost", "PopupEditorLocalhost"}};
  for (int i = 0; i < 4; ++i) {
    const TDocumentView view = TDocumentView(i);
    auto* button = new QToolButton(toolbar);
    button->setObjectName(QString::fromLatin1(buttons[i].name));
    button->setText(QString::fromLatin1(buttons[i].caption));
    button->setToolTip(button->text());
    button->setCheckable(true);
    button->setChecked(view == TDocumentView::Edit);
    connect(button, &QToolButton::clicked, this, [this, view] { ClickViewButton(view); });
    if (buttons[i].menu) {
      auto* menu = new QMenu(button);
      menu->setObjectName(QString::fromLatin1(buttons[i].menu));
      // The menu is rebuilt by the hook each time it opens, and it stays empty when no hook is
      // set.
      connect(menu, &QMenu::aboutToShow, this, [this, view, menu] {
        menu->clear();
        if (PreviewHooks().menuAboutToShow)
          PreviewHooks().menuAboutToShow(*this, view, *menu);
      });
      button->setMenu(menu);
      // A click on the button runs ClickViewButton, and only the arrow opens the menu.
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    if (view == TDocumentView::Edit) {
      QFont font = button->font();
      font.setBold(true);
      button->setFont(font);
    }
    m_viewButtons[i] = button;
    toolbar->addWidget(button);
  }
  toolbar->addSeparator();
  EnableViewButtons();
}

bool TMainChildForm::IsViewEnabled(TDocumentView view) const {
  // Whether a view is enabled is kept in its button and nowhere else.
  return m_viewButtons[int(view)]->isEnabled();
}

void TMainChildForm::EnableViewButtons() {
  // Only the web languages run or go through the local server.
  const bool web = m_syntax == TSyntaxItem::Multi || m_syntax == TSyntaxItem::PHP || m_syntax == TSyntaxItem::HTML;
  m_viewButtons[int(TDocumentView::Localhost)]->setEnabled(web);
  // XML documents may run as well, and the HTML Preview button is never disabled here.
  m_viewButtons[int(TDocumentView::Run)]->setEnabled(web || m_syntax == TSyntaxItem::XML);
}

void TMainChildForm::ClickViewButton(TDocumentView view) {
  // With no viewClicked hook, every view button falls back to the editor.
  if (view == TDocumentView::Edit || !PreviewHooks().viewClicked) {
    ShowView(TDocumentView::Edit);
    return;
  }
  // The tool decides which page shows; until then the button keeps its state.
  m_viewButtons[int(view)]->setChecked(m_view == view);
  PreviewHooks().viewClicked(*this, view);
}

void TMainChildForm::ShowView(TDocumentView view) {
  m_view = view;
  // Exactly one button ends up checked and bold.
  for (int i = 0; i < 4; ++i) {
    QToolButton* button = m_viewButtons[i];
    button->setChecked(i == int(view));
    QFont font = button->font();
    font.setBold(i == int(view));
    button->setFont(font);
  }
  if (view == TDocumentView::Edit) {
    m_pages->setCurrentIndex(0);
    m_editMemo->setFocus();
  } else {
    // Builds the preview content on first use, before its page is shown.
    PreviewPage();
    m_pages->setCurrentWidget(panel_preview);
  }
}

QWidget* TMainChildForm::PreviewPage() {
  // Created only once. A hook that returns null leaves the panel empty and is tried again on the
  // next call.
  if (!m_previewContent && PreviewHooks().createPreviewPage) {
    m_previewContent = PreviewHooks().createPreviewPage(*this, panel_preview);
    if (m_previewContent)
      panel_preview->layout()->addWidget(m_previewContent);
  }
  return m_previewContent;
}

// ---------------------------------------------------------------- naming

QString TMainChildForm::RemoteDocumentUrl() const {
  return QStringLiteral("ftp://[%1]%2").arg(m_document.location().siteName(), m_document.location().path());
}

void TMainChildForm::SetDocumentFileName(const TDocumentLocation& location) {
  m_document.setLocation(location);
  UpdateDocumentCaption();
}

void TMainChildForm::SetRemoteSite(const QString& host, const QString& user, const QString& password, int port,
                                   bool passive) {
  // The FTP details are kept on the form and only feed the captions and hints here.
  FHost = host;
  FUser = user;
  FPassword = password;
  FPort = port;
  FPassive = passive;
  UpdateDocumentCaption();
}

QString TMainChildForm::TabCaption() const {
  // A modified document gets " *" after its name.
  return DocumentDisplayName() + (m_editMemo && m_editMemo->isModified() ? QStringLiteral(" *") : QString());
}

QString TMainChildForm::TabHint() const {
  if (IsRemote())
    return QStringLiteral("ftp://%1@%2%3").arg(FUser, FHost, FileName());
  return FileName();
}

void TMainChildForm::UpdateDocumentCaption() {
  const bool modified = m_editMemo && m_editMemo->isModified();
  QString name;
  if (IsRemote())
    name = QStringLiteral("ftp://%1@%2%3").arg(FUser, FHost, FileName());
  else
    name = Settings().showFullPath ? FileName() : DocumentDisplayName();
  const QString caption = name + (modified ? QStringLiteral(" *") : QString());
  const QString tabCaption = TabCaption();
  const QString tabHint = TabHint();
  // Comes with every key: the tabs and the window title only hear of a change.
  if (caption == m_caption && tabCaption == windowTitle() && tabHint == toolTip())
    return;
  m_caption = caption;
  setWindowTitle(tabCaption);
  setToolTip(tabHint);
  // Emitted only when the caption, the title or the hint actually changed.
  emit captionChanged();
}

// ---------------------------------------------------------------- loading

void TMainChildForm::ApplyNewDocumentDefaults() {
  m_document.applyNewDocumentDefaults(Settings().newDocument);
}

void TMainChildForm::LoadDocument(const TTextDocument& document) {
  // The copy still holds the text or bytes here; they are cleared once the editor has them.
  m_document = document;
  // Wrapping is turned on again after the load, so a large text is wrapped
  // in the background rather than all at once inside the load.
  QsciScintilla* sci = m_editMemo->scintilla();
  const QsciScintilla::WrapMode wrap = sci->wrapMode();
  SetWrapMode(sci, QsciScintilla::WrapNone);
  // Editor bytes, when the document carries them, are loaded in place of its text.
  if (document.hasEditorBytes())
    m_editMemo->loadDocumentBytes(document.editorBytes(), document.lineBreakFormat());
  else
    m_editMemo->loadDocumentText(document.text(), document.lineBreakFormat());
  SetWrapMode(sci, wrap);
  m_document.setText(QString());  // the editor holds the text (and no bytes stay)
  m_editMemo->setModified(false);
  SetDocumentFileName(document.location());
  UpdateEditorStatus();
}

void TMainChildForm::SetEncoding(TSynEncoding encoding) {
  if (encoding == m_document.encoding())
    return;
  // A file shown in the wrong encoding is put right by reading its bytes
  // again; re-encoding the shown text would save the misreading. Where the
  // bytes are no text in the new encoding, the choice converts the text at
  // the next save.
  if (m_document.location().isLocal() && QFileInfo(FileName()).isFile() && Settings().codec.autoEncoding) {
    // An unmodified document is read again without asking. Yes reads it again and No keeps the
    // text and only changes the encoding. Cancel leaves everything as it was.
    bool reread = !m_editMemo->isModified();
    if (!reread) {
      const auto answer = Dialogs().ask(
          this,
          FileName() + QStringLiteral("\n\nRead the file again as %1? The changes that have not been saved are lost.\n"
                                      "With No the text stays as it is and is saved as %1.")
                           .arg(encodingCaption(encoding)),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (answer == QMessageBox::Cancel)
        return;
      reread = answer == QMessageBox::Yes;
    }
    // When reading fails, the code falls through, and the new encoding takes effect at the next
    // save.
    if (reread && RereadAs(encoding))
      return;
  }
  m_document.setEncoding(encoding);
  // Marked modified so that the next save writes the text in the new encoding.
  m_editMemo->setModified(true);
}

bool TMainChildForm::RereadAs(TSynEncoding encoding) {
  const TIoResult<TTextDocument> loaded =
      TTextDocument::loadAs(FileName(), encoding, Settings().codec, Settings().newDocument);
  if (!loaded.ok())
    return false;
  const TBufferCoord caret = m_editMemo->caretXY();
  const int top = m_editMemo->topLine();
  QList<std::pair<int, TBufferCoord>> bookmarks;
  // Bookmarks 0 to 9 are collected before LoadDocument replaces the text.
  for (int n = 0; n < 10; ++n)
    if (const std::optional<TBufferCoord> at = m_editMemo->bookmark(n))
      bookmarks.append({n, *at});
  LoadDocument(loaded.value);
  // The lines are the same lines read differently: the view and the
  // bookmarks stay where they were.
  const int lines = m_editMemo->lineCount();
  for (const auto& [n, at] : bookmarks)
    if (at.line <= lines)
      m_editMemo->setBookmark(n, {1, at.line});
  // The caret keeps its line, clamped to the last one, at column 1.
  m_editMemo->setCaretXY({1, std::min(caret.line, lines)});
  m_editMemo->setTopLine(top);
  return true;
}

void TMainChildForm::SetWithBom(bool withBom) {
  // Choosing the current setting changes nothing and does not mark the document modified.
  if (withBom == m_document.withBom())
    return;
  m_document.setWithBom(withBom);
  m_editMemo->setModified(true);
}

void TMainChildForm::SetLineBreakFormat(TLineBreakFormat format) {
  // Both the document and the editor take the format, and the modified mark makes the next save
  // write it.
  m_document.setLineBreakFormat(format);
  m_editMemo->setLineBreakFormat(format);
  m_editMemo->setModified(true);
  UpdateEditorStatus();
}

// ---------------------------------------------------------------- saving

bool TMainChildForm::WriteTo(const QString& path) {
  const TIoOutcome written = SaveDocumentToFile(path);
  if (!written.ok()) {
    // An empty error from the save is replaced by a generic message naming the path.
    Dialogs().error(this, written.error.isEmpty()
                              ? QStringLiteral("The file %1 could not be saved.").arg(path)
                              : written.error);
    return false;
  }
  return true;
}

TIoResult<QByteArray> TMainChildForm::SaveDocumentToStream() const {
  // A copy is encoded, so m_document itself never holds the text.
  TTextDocument copy = m_document;
  copy.setText(m_editMemo->documentText());
  return copy.encode(Settings().codec);
}

TIoOutcome TMainChildForm::SaveDocumentToFile(const QString& path) const {
  TTextDocument copy = m_document;
  copy.setText(m_editMemo->documentText());
  return copy.saveToFile(path, Settings().codec);
}

bool TMainChildForm::actSave() {
  bool saved = false;
  if (IsRemote()) {
    // The host writes a remote document; the form only clears the modified mark when that
    // succeeds.
    if (!m_host.SaveRemoteDocument(this))
      return false;
    m_editMemo->setModified(false);
    saved = true;
  } else if (m_document.location().isUntitled() || !QFileInfo(FileName()).isFile()) {
    return actSaveAs();
  } else if (isReadOnlyFile(FileName())) {
    Dialogs().error(this, QStringLiteral("The file ") + FileName() + QStringLiteral(" could not be saved.") +
                              QStringLiteral("\r\n\r\nMost likely, it is because the file is marked as read-only."));
    return actSaveAs();
  } else if (m_document.isChangedOnDisk() && AskReload()) {
    // The other program's version replaced the edits; nothing was written.
  } else if (WriteTo(FileName())) {
    m_editMemo->setModified(false);
    m_host.AddRecentFile(FileName());
    // The new stamp keeps this write from being taken as another program's change.
    m_document.takeFileStamp(FileName());
    saved = true;
  }
  UpdateEditorStatus();
  return saved;
}

QString TMainChildForm::SaveAsRefusal(const QString& target) const {
  const TDocumentLocation location = TDocumentLocation::local(target);
  // A target open in another window is refused; this window is excluded from the check.
  if (m_host.IsDocumentOpen(location, this))
    return QStringLiteral("The file ") + FileName() + QStringLiteral(" could not be saved.") +
           QStringLiteral("\r\n\r\nThe target file ") + target + QStringLiteral(" is already in use.");
  if (isReadOnlyFile(location.path()))
    return QStringLiteral("The target file is marked as read-only.");
  return {};
}

bool TMainChildForm::actSaveAs() {
  QString folder;
  // The dialog starts in the file's folder only for an existing local file; otherwise the folder
  // is empty.
  if (m_document.location().isLocal() && QFileInfo(FileName()).isFile())
    folder = QFileInfo(FileName()).absolutePath();
  const TSaveAsChoice choice = saveAsChoice(m_syntax, FDefaultExt);
  const QString target = Dialogs().saveFileName(this, folder, DocumentDisplayName(), choice.filter, choice.defaultExt);
  bool saved = false;
  if (!target.isEmpty()) {
    const TDocumentLocation location = TDocumentLocation::local(target);
    // The refusal is checked again here, as well as in the dialog, so a Dialogs() Save As without
    // the check cannot bypass it.
    const QString refused = SaveAsRefusal(target);
    if (!refused.isEmpty()) {
      Dialogs().error(this, refused);
    } else if (WriteTo(location.path())) {
      // Renamed only once the file is written: a failed write keeps the
      // document where it came from.
      SetDocumentFileName(location);
      m_host.DocumentRenamed(this, location.path());
      // Cleared so that later Save As dialogs follow the syntax only.
      FDefaultExt.clear();
      m_editMemo->setModified(false);
      m_host.AddRecentFile(location.path());
      m_document.takeFileStamp(location.path());
      saved = true;
    }
  }
  UpdateDocumentCaption();
  UpdateEditorStatus();
  return saved;
}

// ---------------------------------------------------------------- highlighter and settings

void TMainChildForm::SetSyntax(TSyntaxItem item) {
  m_syntax = item;
  // Languages without a preview or run page fall back to the editor view.
  if (item != TSyntaxItem::Multi && item != TSyntaxItem::PHP && item != TSyntaxItem::HTML &&
      item != TSyntaxItem::XML && m_view != TDocumentView::Edit)
    ShowView(TDocumentView::Edit);
  EnableViewButtons();
  // The INI lexer is chosen only for None on a local file that isPhpIniFile matches against the
  // configured php.ini path.
  m_iniLexer = item == TSyntaxItem::None && m_document.location().isLocal() &&
               isPhpIniFile(FileName(), Settings().phpIniPath);
  // The chosen item is checked and bold, every other item unchecked and plain.
  for (QAction* action : m_syntaxGroup->actions()) {
    const bool mine = action->data().toInt() == int(item);
    action->setChecked(mine);
    QFont font = action->font();
    font.setBold(mine);
    action->setFont(font);
  }
  // The language's colour file may have changed since it was read.
  m_host.Highlighters().reloadColourFile(m_host.UserFolder(), THighlighterSet::colourLanguage(item, m_iniLexer));
  ApplyLexer();
  btn_syntax->setText(SyntaxButtonCaption());
  UpdateEditorStatus();
}

void TMainChildForm::SetSqlDialect(int dialect) {
  // The dialect is shared by all windows; this window then switches to SQL.
  m_host.Highlighters().setSqlDialect(TSqlDialect(dialect));
  SetSyntax(TSyntaxItem::SQL);
}

QString TMainChildForm::SyntaxButtonCaption() const {
  const TDocumentSettings& s = Settings();
  switch (m_syntax) {
    case TSyntaxItem::Multi:
      // "&&" is written for the ampersand, as in the menu items.
      return s.phpVersion + QStringLiteral(", ") + s.htmlVersion + QStringLiteral(", ") + s.cssVersion +
             QStringLiteral(" && JavaScript");  // "&&" shows one ampersand
    case TSyntaxItem::PHP: return s.phpVersion;
    case TSyntaxItem::HTML: return QStringLiteral("HTML (") + s.htmlVersion + QLatin1Char(')');
    case TSyntaxItem::CSS: return s.cssVersion;
    default: break;
  }
  // Other items use their menu caption, trimmed of surrounding blanks.
  return syntaxItemCaption(m_syntax).trimmed();
}

void TMainChildForm::UpdateSyntaxItemCaptions() {
  // The web items name the language versions of the settings; "&&" shows
  // one ampersand in a menu.
  const TDocumentSettings& s = Settings();
  auto version = [](const QString& text, TSyntaxItem item) {
    // An empty version falls back to the item's generic caption.
    return text.isEmpty() ? syntaxItemCaption(item) : text;
  };
  const QString php = version(s.phpVersion, TSyntaxItem::PHP);
  const QString html = version(s.htmlVersion, TSyntaxItem::HTML);
  const QString css = version(s.cssVersion, TSyntaxItem::CSS);
  for (QAction* action : m_syntaxGroup->actions()) {
    switch (TSyntaxItem(action->data().toInt())) {
      case TSyntaxItem::Multi:
        action->setText(QStringLiteral("Intelligent Highlighting (") + php + QStringLiteral(", ") + html +
                        QStringLiteral(", ") + css + QStringLiteral(" && JavaScript)"));
        break;
      case TSyntaxItem::PHP: action->setText(php); break;
      case TSyntaxItem::HTML: action->setText(QStringLiteral("HTML (") + html + QLatin1Char(')')); break;
      case TSyntaxItem::CSS: action->setText(css); break;
      default: break;
    }
  }
}

QString TMainChildForm::CurrentLexerLanguage() const {
  return m_lexer ? QString::fromLatin1(m_lexer->language()) : QString();
}

void TMainChildForm::ApplyLexer() {
  const TDocumentSettings& s = Settings();
  QFont font(s.fontName, s.fontSize);
  font.setStyleHint(QFont::TypeWriter);
  // A new lexer restyles and rewraps the whole text: only when something changed.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(int(m_syntax))
                          .arg(m_iniLexer)
                          .arg(font.toString())
                          .arg(s.background)
                          .arg(m_host.Highlighters().generation(m_syntax == TSyntaxItem::Multi
                                                                   ? QStringLiteral("php2")
                                                                   : THighlighterSet::colourLanguage(m_syntax, m_iniLexer)));
  QsciScintilla* sci = m_editMemo->scintilla();
  // Without a lexer, one is built whatever the key.
  if (!m_lexer || key != m_lexerKey) {
    m_lexerKey = key;
    QsciLexer* lexer =
        m_host.Highlighters().createLexer(m_syntax, m_iniLexer, font, rgbColor(s.background), this);
    sci->setLexer(lexer);
    // The old lexer is deleted only after the control has the new one, so the control never points
    // at a freed lexer.
    delete std::exchange(m_lexer, lexer);
  }
  // The lexer sets the editor's colours; the settings' own stay on top.
  sci->setCaretLineBackgroundColor(rgbColor(s.activeLineColor));
  sci->setMarginsBackgroundColor(rgbColor(s.gutterColor));
  sci->setMarginsFont(QFont(s.gutterFontName, s.gutterFontSize));
  sci->setMarginsForegroundColor(Qt::gray);
}

// The control's selection-mode call also toggles whether moving the caret
// extends the selection, so it is sent only when the setting changes; a
// refresh with the same settings leaves the user's selection state alone.
void TMainChildForm::ApplySelectionMode(int mode) {
  if (mode == m_selectionMode)
    return;
  m_selectionMode = mode;
  QsciScintilla* sci = m_editMemo->scintilla();
  // Mode 0 is rectangular, 1 is whole lines, and any other value is a plain stream selection.
  const long wanted = mode == 0   ? QsciScintillaBase::SC_SEL_RECTANGLE
                      : mode == 1 ? QsciScintillaBase::SC_SEL_LINES
                                  : QsciScintillaBase::SC_SEL_STREAM;
  sci->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONMODE, wanted);
  // Plain selections never grow by moving the caret.
  if (wanted == QsciScintillaBase::SC_SEL_STREAM && sci->SendScintilla(QsciScintillaBase::SCI_GETMOVEEXTENDSSELECTION))
    sci->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONMODE, wanted);
}

void TMainChildForm::actUpdate() {
  const TDocumentSettings& s = Settings();
  QsciScintilla* sci = m_editMemo->scintilla();
  ApplyGutter(s.showGutter);
  // A right edge of 0 or less hides the edge line.
  sci->setEdgeMode(s.rightEdge > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
  sci->setEdgeColumn(s.rightEdge);
  sci->setEdgeColor(rgbColor(s.edgeColor));
  sci->setExtraAscent(s.extraLineSpacing);
  sci->setTabWidth(s.tabWidth);
  sci->setIndentationWidth(0);  // follows the tab width
  sci->setIndentationsUseTabs(!s.tabsToSpaces);
  sci->setTabIndents(true);
  sci->setAutoIndent(s.autoIndent);
  sci->setWhitespaceVisibility(s.showSpecialChars ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
  sci->setEolVisibility(s.showSpecialChars);
  SetWordWrap(s.wordWrap);
  // With scrollPastEol, the caret can move into virtual space beyond the line ends.
  sci->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                     s.scrollPastEol ? QsciScintillaBase::SCVS_USERACCESSIBLE : QsciScintillaBase::SCVS_NONE);
  // The control draws a block or a line caret (not a half block, nor a
  // separate overwrite shape).
  sci->SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE,
                     s.insertCaret == 0 || s.insertCaret == 1 ? QsciScintillaBase::CARETSTYLE_BLOCK
                                                              : QsciScintillaBase::CARETSTYLE_LINE);
  ApplySelectionMode(s.selectionMode);
  // Without tabs wanted, Tab leaves the editor.
  if (!s.wantTabs)
    m_editMemo->clearKeystroke(QKeyCombination(Qt::Key_Tab));
  else
    sci->standardCommands()->find(QsciCommand::Tab)->setKey(Qt::Key_Tab);
  // The auto-correct and template settings are replaced wholesale on every update.
  m_autoCorrect->setItems(s.autoCorrectItems);
  m_autoCorrect->setOptions(s.autoCorrect);
  m_templates->SetTemplates(s.codeTemplates);
  m_templates->IndentUnit = m_braces->IndentUnit();
  // The lexer comes after the font and colour settings, which are part of its key.
  ApplyLexer();
  btn_syntax->setText(SyntaxButtonCaption());
  UpdateSyntaxItemCaptions();
  m_marks->ApplySettings();
  // The mark colour is prepared only when the error mark is coloured at all.
  if (s.phpErrorMark)
    m_editMemo->prepareMarkLineColour(QColor(QRgb(s.phpErrorColor)));
  m_braces->ApplySettings();
  sci->update();
  UpdateEditorStatus();
}

// ---------------------------------------------------------------- status

TDocumentStatus TMainChildForm::Status() const {
  TDocumentStatus status;
  // The folder has a leading blank; an untitled document shows only the blank.
  status.folder = QStringLiteral(" ") + folderOf(m_document.location());
  const TBufferCoord caret = m_editMemo->caretXY();
  status.position = QStringLiteral("      ") + QStringLiteral("Ln %1 : Col %2")
                                                     .arg(caret.line, 6)
                                                     .arg(caret.column, 3);
  status.modified = m_editMemo->isModified();
  status.canUndo = m_editMemo->canUndo();
  status.canRedo = m_editMemo->canRedo();
  status.selAvail = m_editMemo->selAvail();
  status.caption = m_caption;
  status.attribute = AttributeAtCaret();
  return status;
}

QString TMainChildForm::AttributeAtCaret() const {
  // No lexer means no attribute name.
  if (!m_lexer)
    return {};
  QsciScintilla* sci = m_editMemo->scintilla();
  const long position = sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // The style byte comes back signed; the web lexer uses styles above 127.
  const int style = int(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)position)) & 0xFF;
  const QString language = m_syntax == TSyntaxItem::Multi ? QStringLiteral("php2")
                                                          : THighlighterSet::colourLanguage(m_syntax, m_iniLexer);
  QString name;
  // XML documents are coloured by the web lexer; the XML table belongs to
  // the generic lexer that stands in for it.
  const bool genericXml = qobject_cast<QsciLexerXML*>(m_lexer) != nullptr;
  // An XML document on the web lexer looks up the empty stem's table instead of the XML one.
  const QList<TAttributeStyles>& table = language == QLatin1String("xml") && !genericXml
                                             ? THighlighterSet::attributeStyles(QString())
                                             : THighlighterSet::attributeStyles(language);
  if (!table.isEmpty()) {
    // The first entry whose styles contain the caret's style gives the name.
    for (const TAttributeStyles& entry : table) {
      if (entry.styles.contains(style)) {
        name = QString::fromLatin1(entry.name);
        break;
      }
    }
  } else if (!language.isEmpty()) {
    // Only names of the language's colour attributes count.
    // The web lexer's description names the language group too.
    const auto* web = qobject_cast<const TWebLexQsciLexer*>(m_lexer);
    const QString description = web ? web->attributeName(style) : m_lexer->description(style);
    // The description is kept only when it equals an attribute name in the language's scheme;
    // otherwise the name stays empty.
    for (const TColourAttribute& attribute : m_host.Highlighters().colours(language)) {
      if (attribute.name == description)
        name = description;
    }
  }
  // "ML: Tag" becomes "XHTML: Tag" or "HTML: Tag", depending on the xhtml setting.
  if (name.startsWith(QLatin1String("ML: ")))
    name = (Settings().xhtml ? QStringLiteral("XHTML: ") : QStringLiteral("HTML: ")) + name.mid(4);
  return name;
}

void TMainChildForm::UpdateEditorStatus() {
  // Any status update first closes this window's PHP error tip.
  ClosePhpErrorHint();
  UpdateDocumentCaption();
  m_host.ShowDocumentStatus(this, Status());
}

void TMainChildForm::EditMemoChange() {
  // The host hears of edits only once a status change has linked this window.
  if (FCodeManagerLinked)
    m_host.DocumentEdited(this);
  // Any edit removes the PHP error mark and its label.
  ShowPhpError(0, QString());
  UpdateEditorStatus();
}

// ---------------------------------------------------------------- PHP error mark

void TMainChildForm::ShowPhpError(int line, const QString& message) {
  // Any earlier mark, timer and line are cleared before a new one is placed.
  if (m_phpErrorLine > 0) {
    if (m_phpErrorHandle >= 0)
      m_editMemo->removeMark(m_phpErrorHandle);
    m_phpErrorHandle = -1;
    m_phpErrorLine = 0;
    tPhpErrorHint->stop();
  }
  // A line of 0 or less only clears the mark and label.
  if (line <= 0) {
    m_phpErrorMessage.clear();
    m_host.ShowSyntaxErrorLabel(QString(), QString());
    return;
  }
  m_phpErrorMessage = message;
  // The hint is a parameter hint whose second parameter is the message.
  const QString shown = QStringLiteral("\"\",") + message;
  const TDocumentSettings& s = Settings();
  // A delay of 0 or less becomes 10 ms.
  tPhpErrorHint->setInterval(s.phpErrorHintDelay > 0 ? s.phpErrorHintDelay : 10);
  m_phpErrorLine = line;
  // Outside PHP, HTML and intelligent highlighting, no error is shown and the label is cleared.
  if (m_syntax != TSyntaxItem::Multi && m_syntax != TSyntaxItem::PHP && m_syntax != TSyntaxItem::HTML) {
    m_phpErrorLine = 0;
    m_host.ShowSyntaxErrorLabel(QString(), QString());
    return;
  }
  // In silent mode, neither the mark nor the tip appears; only the label does.
  if (!s.phpErrorSilent) {
    std::optional<QColor> colour;
    if (s.phpErrorMark)
      colour = QColor(QRgb(s.phpErrorColor));
    m_phpErrorHandle = m_editMemo->addMark(line, PhpErrorImage, 1, colour);
    tPhpErrorHint->start();
  }
  m_host.ShowSyntaxErrorLabel(QStringLiteral("PHP error!"), QStringLiteral("Line %1 :: %2").arg(line).arg(shown));
}

void TMainChildForm::ShowPhpErrorHint() {
  // Nothing is shown without an error line or while the editor is hidden.
  if (m_phpErrorLine <= 0 || !m_editMemo->widget()->isVisible())
    return;
  const QPoint local = m_editMemo->rowColumnToPixels({1, m_phpErrorLine + 1});
  // The tip stays for 5000 ms at most.
  QToolTip::showText(m_editMemo->widget()->mapToGlobal(local), m_phpErrorMessage, m_editMemo->widget(), QRect(),
                     5000);
  // Remembered so that ClosePhpErrorHint closes only this tip.
  m_phpErrorHintShown = m_phpErrorMessage;
}

namespace {

// Runs a call once the mouse button that is down now has been released.
class TAfterMouseRelease : public QObject {
 public:
  TAfterMouseRelease(QObject* parent, std::function<void()> call) : QObject(parent), m_call(std::move(call)) {
    // The filter watches every object in the application, so the release is seen wherever it
    // lands.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // m_done keeps a second release, arriving before deletion, from queueing the call again.
    if (event->type() == QEvent::MouseButtonRelease && !m_done) {
      m_done = true;
      // After the release has been handled everywhere, tips included.
      QTimer::singleShot(0, parent(), m_call);
      deleteLater();
    }
    // The release is never swallowed; it goes on to its target.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_call;
  bool m_done = false;
};

}  // namespace

// A tip closes on any mouse release, so one opened by a gutter press would
// vanish as the button comes up: it opens after the release.
void TMainChildForm::ShowPhpErrorHintAfterClick() {
  // With no button down, the tip opens at once.
  if (QGuiApplication::mouseButtons() == Qt::NoButton)
    ShowPhpErrorHint();
  else
    new TAfterMouseRelease(this, [this] { ShowPhpErrorHint(); });
}

void TMainChildForm::ClosePhpErrorHint() {
  // The tip is shared by the whole program: leave another one alone.
  if (!m_phpErrorHintShown.isEmpty() && QToolTip::isVisible() && QToolTip::text() == m_phpErrorHintShown)
    QToolTip::hideText();
  m_phpErrorHintShown.clear();
}

void TMainChildForm::actClearMarks() {
  // Only the result marks are cleared; the PHP error mark stays.
  m_editMemo->clearMarks(ResultMarkImage);
}

void TMainChildForm::ResetEditorCaret() {
  m_editMemo->setFocus();
  m_editMemo->ensureCaretVisible();
}

TIoOutcome TMainChildForm::SaveDocumentToStream(QIODevice& stream) const {
  TTextDocument copy = m_document;
  copy.setText(m_editMemo->documentText());
  const TIoResult<QByteArray> bytes = copy.encode(Settings().codec);
  if (!bytes.ok())
    return TIoOutcome::failure(bytes.status, bytes.error);
  // A short write counts as a write error with the device's message.
  if (stream.write(bytes.value) != bytes.value.size())
    return TIoOutcome::failure(TIoStatus::WriteError, stream.errorString());
  return {};
}

void TMainChildForm::EditMemoStatusChange() {
  // The first status change links this window to the host's edit and activation calls.
  FCodeManagerLinked = true;
  m_host.ShowDocumentStatus(this, Status());
}

void TMainChildForm::FormDeactivate() {
  ClosePhpErrorHint();
}

void TMainChildForm::FormActivate() {
  m_popup->actSetShortcutPopUp();
  // The editor's keys are cleared again on every activation, against the current command list.
  YieldCommandKeys();
  if (FCodeManagerLinked)
    m_host.DocumentActivated(this);
  UpdateEditorStatus();
}

void TMainChildForm::YieldCommandKeys() {
  IMainServices* services = MainServices();
  if (!services)
    return;
  // The program's commands come before the editor's own keys: the control
  // binds keys the commands carry (Ctrl+L cut the line instead of commenting
  // it, Ctrl+U lowered the case instead of underlining, Ctrl+D duplicated
  // instead of jumping to the declaration). Where the editor's key does
  // what the command does (undo, the clipboard), the editor keeps it.
  static const QsciCommand::Command kSameAsCommand[] = {QsciCommand::Undo,         QsciCommand::Redo,
                                                         QsciCommand::SelectionCut, QsciCommand::SelectionCopy,
                                                         QsciCommand::Paste,        QsciCommand::SelectAll};
  QsciCommandSet* own = m_editMemo->scintilla()->standardCommands();
  for (const TCommand* command : services->Commands().Commands()) {
    const QKeySequence key = command->Shortcut();
    // Only single-chord shortcuts can collide with the control's keys; longer sequences are
    // skipped.
    if (key.count() != 1)
      continue;
    // A key bound to any control command other than those listed is taken away from the editor.
    const QsciCommand* bound = own->boundTo(key[0].toCombined());
    if (bound && std::find(std::begin(kSameAsCommand), std::end(kSameAsCommand), bound->command()) ==
                     std::end(kSameAsCommand))
      m_editMemo->clearKeystroke(key[0]);
  }
}

// ---------------------------------------------------------------- outside changes

void TMainChildForm::CheckFileChanged() {
  // Remote and untitled documents have no local file to compare with, even
  // when a local file of the same path exists.
  if (!Settings().detectOutsideChanges || FCheckingChange || !m_document.location().isLocal())
    return;
  // A local file that no longer exists is not reported.
  if (!QFileInfo(FileName()).isFile())
    return;
  if (m_document.isChangedOnDisk())
    AskReload();
}

bool TMainChildForm::ReloadChangedFile() {
  // Returns true only when the text was read again. A modified document is asked about instead of
  // being reloaded.
  if (FCheckingChange || !m_document.location().isLocal() || !QFileInfo(FileName()).isFile() ||
      !m_document.isChangedOnDisk())
    return false;
  if (m_editMemo->isModified())
    return AskReload();
  const TIoResult<TTextDocument> loaded = TTextDocument::load(FileName(), Settings().codec, Settings().newDocument);
  if (!loaded.ok()) {
    // A failed read is reported and the text is left as it was.
    Dialogs().error(this, loaded.error);
    return false;
  }
  ReloadDocument(loaded.value);
  return true;
}

void TMainChildForm::ReloadDocument(const TTextDocument& document) {
  const TBufferCoord caret = m_editMemo->caretXY();
  m_document = document;
  // One undoable step that changes only the lines that differ: bookmarks
  // and marks stay on their lines, and Undo brings back what was shown.
  if (document.hasEditorBytes())
    m_editMemo->reloadDocumentBytes(document.editorBytes(), document.lineBreakFormat());
  else
    m_editMemo->reloadDocumentText(document.text(), document.lineBreakFormat());
  m_document.setText(QString());
  m_editMemo->setModified(false);
  SetDocumentFileName(document.location());
  UpdateEditorStatus();
  // The caret keeps its line, clamped to the new last line, at column 1.
  m_editMemo->setCaretXY({1, std::min(caret.line, m_editMemo->lineCount())});
}

bool TMainChildForm::AskReload() {
  // While the question is open, nested calls (from activation, say) return false at once.
  if (FCheckingChange)
    return false;
  FCheckingChange = true;
  // Reported once per change, whatever the answer.
  m_document.takeFileStamp(FileName());
  // The window is brought forward before the question, so the user sees which file is meant.
  m_host.BringDocumentToFront(this);
  const auto answer =
      Dialogs().ask(this,
                    QStringLiteral("The file: ") + FileName() +
                        QStringLiteral("\r\nhas been modified by another program, do you want to reload the "
                                       "file? - You may lose your own changes..."),
                    QMessageBox::Yes | QMessageBox::No);
  bool reloaded = false;
  if (answer == QMessageBox::Yes) {
    const TIoResult<TTextDocument> loaded = TTextDocument::load(FileName(), Settings().codec, Settings().newDocument);
    if (loaded.ok()) {
      ReloadDocument(loaded.value);
      // Brought forward again once reloaded, because the reload may have moved focus.
      m_host.BringDocumentToFront(this);
      reloaded = true;
    } else {
      Dialogs().error(this, loaded.error);
    }
  }
  // The guard is released whatever the answer or the read's result.
  FCheckingChange = false;
  return reloaded;
}

// ---------------------------------------------------------------- closing

bool TMainChildForm::CloseQuery() {
  bool mayClose = true;
  // An unmodified document closes without a question.
  if (m_editMemo->isModified()) {
    const auto answer = Dialogs().ask(
        this,
        FileName() + QStringLiteral("\n\nThe file contains changes that have not been saved.\n"
                                    "Do you want to save the changes?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
      mayClose = false;
    else if (answer == QMessageBox::Yes)
      mayClose = actSave();  // a save that did not happen keeps the edits open
  }
  if (!mayClose)
    m_host.CloseRefused();
  return mayClose;
}

void TMainChildForm::closeEvent(QCloseEvent* event) {
  // Once FormClose has run, later close events are accepted without asking again.
  if (FClosed) {
    event->accept();
    return;
  }
  // FCloseAgreed lets one close pass without the question and is reset as it is read.
  if (!std::exchange(FCloseAgreed, false) && !CloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TMainChildForm::DeleteTempFiles() {
  // Each file gets up to 10 removal attempts 10 ms apart. Files that stay are kept in the list, so
  // a later call can try again.
  for (qsizetype i = 0; i < FTempFiles.size();) {
    bool gone = false;
    for (int attempt = 0; attempt < 10 && !gone; ++attempt) {
      // A file that no longer exists counts as removed.
      gone = !QFileInfo::exists(FTempFiles.at(i)) || QFile::remove(FTempFiles.at(i));
      if (!gone)
        QThread::msleep(10);
    }
    if (gone)
      FTempFiles.removeAt(i);
    else
      ++i;
  }
}

void TMainChildForm::FormClose() {
  // Set first, so a close event arriving during the clean-up is accepted at once.
  FClosed = true;
  // Only the copies the tools registered with this window go: a file that
  // merely has a copy's name (the document itself, or the user's own page
  // beside it) is not the program's to delete.
  DeleteTempFiles();
  // The host hears of the closing after the temporary files are gone.
  m_host.DocumentClosing(this);
}
