/*
 * Connects the code explorer tree and the navigation toolbars to the active document.
 * TCodeExplorerCommands is a child of the code manager. It owns a TCodeExplorerModel, which it
 * registers with the manager and keeps in step with the preference settings. The model's focus,
 * go-to-file and tree-update signals are turned into caret moves in the active editor, into opened
 * documents, and into refills of every class and function drop-down made so far.
 * RegisterCodeExplorer creates or reuses this object and points the tool page, toolbar widgets,
 * declaration commands and the editor hook at it. It goes through a QPointer, so all of those do
 * nothing once the object is gone.
 */
#include "codeintel/ui/explorercommands.h"

#include "codeintel/codemanager.h"
#include "codeintel/declarationsearch.h"
#include "codeintel/ui/codeexplorerview.h"
#include "codeintel/ui/declarationdialogs.h"
#include "documents/documentpopup.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Caret on the column and line, the line centred, then so many characters
// or the word there selected.
void MoveEditor(TEditMemo &memo, const TCodeEditorJump &jump)
{
    // Centres the line first, then places the caret and any selection on it.
    memo.gotoLineAndCenter(jump.Line);
    memo.setCaretXY({jump.Column, jump.Line});
    if (jump.SelectWord) {
        const QString line = memo.lineText(jump.Line);
        // Column is 1-based, so the scan starts at index Column - 1, clamped to the line. It
        // spreads left and right over characters that are not word breaks, and the selection then
        // starts at column start + 1 with length end - start. If the caret sits on a word break
        // with another word break before it, end equals start and nothing is selected.
        qsizetype start = std::clamp<qsizetype>(jump.Column - 1, 0, line.size());
        qsizetype end = start;
        while (start > 0 && !TEditMemo::isWordBreakChar(line[start - 1]))
            --start;
        while (end < line.size() && !TEditMemo::isWordBreakChar(line[end]))
            ++end;
        if (end > start)
            memo.selectFrom({int(start) + 1, jump.Line}, int(end - start));
    } else if (jump.SelectLength > 0) {
        memo.selectFrom({jump.Column, jump.Line}, jump.SelectLength);
    }
}

// With nothing current (index -1), the non-editable box shows the caption as its placeholder; the
// caption is also the tooltip.
QComboBox *MakeList(QWidget *parent, const QString &caption)
{
    auto *box = new QComboBox(parent);
    box->setEditable(false);
    box->setPlaceholderText(caption);
    box->setToolTip(caption);
    box->setFixedWidth(110);
    box->view()->setMinimumWidth(105);
    return box;
}

} // namespace

// The manager is the parent, so this object dies with it; the model is this object's child.
// Settings are applied once now and again on each settings change.
TCodeExplorerCommands::TCodeExplorerCommands(TWebLexCodeManager &manager, IMainServices &services)
    : QObject(&manager),
      FManager(&manager),
      FServices(services),
      FModel(new TCodeExplorerModel(this))
{
    setObjectName(QStringLiteral("CodeExplorerCommands"));
    FModel->setObjectName(QStringLiteral("CodeExplorer"));
    FModel->SetManager(&manager);
    manager.SetCodeExplorer(FModel);
    connect(FModel, &TCodeExplorerModel::FocusChanged, this, &TCodeExplorerCommands::CodeExplorerFocusChanged);
    connect(FModel, &TCodeExplorerModel::GotoFile, this, &TCodeExplorerCommands::CodeExplorerGotoFile);
    connect(FModel, &TCodeExplorerModel::UpdateTree, this, &TCodeExplorerCommands::CodeExplorerUpdateTree);
    ApplySettings();
    services.WatchSettings(this, [this] { ApplySettings(); });
}

// Unregisters the model only if the manager still holds this model and not a later one.
TCodeExplorerCommands::~TCodeExplorerCommands()
{
    if (FManager && FManager->CodeExplorer() == FModel)
        FManager->SetCodeExplorer(nullptr);
    // The page may outlive this object in its dock; it must not show a
    // model that is gone.
    delete FPanel;
}

void TCodeExplorerCommands::ApplySettings()
{
    // An unset or invalid setting falls back to the given default.
    const auto checked = [this](const char *name, bool fallback) {
        const QVariant value = FServices.Setting(QLatin1String(name));
        return value.isValid() ? value.toBool() : fallback;
    };
    FModel->SetShowFunctionParams(checked("cb_ce_showfunctionparameters", true));
    static const std::pair<const char *, TCodeNodeType> sections[] = {
        {"cb_ce_autoexpand_dependencies", cntIncludedFiles}, {"cb_ce_autoexpand_functions", cntFunctions},
        {"cb_ce_autoexpand_variables", cntVariables},        {"cb_ce_autoexpand_consts", cntConsts},
        {"cb_ce_autoexpand_classes", cntClasses},            {"cb_ce_autoexpand_interfaces", cntInterfaces},
        {"cb_ce_autoexpand_classimplements", cntClassImplements},
        {"cb_ce_autoexpand_interfaceextends", cntInterfaceExtends},
    };
    // These defaults match sections entry by entry: dependencies off, functions on, variables on,
    // constants off, classes on, and the rest off.
    static const QList<bool> defaults{false, true, true, false, true, false, false, false};
    TCodeNodeTypes kinds = 0;
    for (size_t i = 0; i < std::size(sections); ++i)
        if (checked(sections[i].first, defaults[qsizetype(i)]))
            kinds |= CodeNodeBit(sections[i].second);
    FModel->AutoExpandNode = kinds;
    // The flag is stored for trees built later by MakePage and pushed at once to the existing
    // tree, if there is one.
    FAutoExpand = checked("cb_ce_general_hottrack", false);
    if (FPanel)
        FPanel->Tree()->SetAutoExpand(FAutoExpand);
}

// Only one panel is ever made, and its signals are connected once. Later calls only move it to a
// new parent, so the connections never repeat.
QWidget *TCodeExplorerCommands::MakePage(QWidget *parent)
{
    if (!FPanel) {
        FPanel = new TCodeExplorerPanel(*FModel, parent);
        TWebLexCodeExplorer *tree = FPanel->Tree();
        tree->SetAutoExpand(FAutoExpand);
        connect(tree, &TWebLexCodeExplorer::NodeDoubleClicked, this, &TCodeExplorerCommands::CodeExplorerDblClick);
        connect(tree, &TWebLexCodeExplorer::NodeEnter, this, &TCodeExplorerCommands::CodeExplorerKeyPress);
        connect(tree, &TWebLexCodeExplorer::ConfigureRequested, this,
                [this] { FServices.ShowPreferences(QStringLiteral("code explorer")); });
    } else if (parent) {
        FPanel->setParent(parent);
    }
    return FPanel;
}

TMainChildForm *TCodeExplorerCommands::Active() const { return FServices.ActiveDocument(); }

void TCodeExplorerCommands::FocusActive()
{
    if (TMainChildForm *form = Active())
        form->EditMemo()->setFocus();
}

// False without a node or an active document; otherwise the model decides and calls back with a
// jump, which is applied to the active editor.
bool TCodeExplorerCommands::GotoNode(TCodeExplorerNode *node)
{
    TMainChildForm *form = Active();
    if (!node || !form)
        return false;
    TEditMemo *memo = form->EditMemo();
    return FModel->GotoNode(*node, [memo](const TCodeEditorJump &jump) { MoveEditor(*memo, jump); });
}

// ---------------------------------------------------------------- the tree's events

void TCodeExplorerCommands::CodeExplorerFocusChanged(TCodeExplorerNode *node)
{
    if (!node)
        return;
    GotoNode(node);
    if (TMainChildForm *form = Active())
        form->UpdateEditorStatus();
}

// The include text is only treated as a path when it is a valid, literal include and not an
// expression, and only for a local document. cleanPath folds ".." steps: folder /a/b with include
// ../c.php gives /a/c.php.
void TCodeExplorerCommands::CodeExplorerDblClick(TCodeExplorerNode *node)
{
    if (!node)
        return;
    // What the node leads to is read first: going there may change the tree.
    const bool fixedInclude = node->Kind == cntIncludeFile && node->Item.Valid && !node->Item.IsExpression;
    const QString include = node->Item.Text;
    GotoNode(node);
    FocusActive();
    TMainChildForm *form = Active();
    if (fixedInclude && form && form->Location().isLocal()) {
        // Beside the document, unless the include names an absolute path.
        const QString folder = QFileInfo(form->FileName()).absolutePath();
        const QString path = QDir::cleanPath(QDir(folder).filePath(include));
        FServices.OpenDocument(path, QFileInfo(path).suffix(), false);
        FocusActive();
    }
}

void TCodeExplorerCommands::CodeExplorerKeyPress(TCodeExplorerNode *node)
{
    if (!node)
        return;
    GotoNode(node);
    FocusActive();
}

// One hit jumps directly. For several hits, each row shows "file (column:line)" and carries its
// index, and the chosen index is bounds-checked before use.
void TCodeExplorerCommands::CodeExplorerGotoFile(const TCodeSearchRecArray &hits)
{
    if (hits.isEmpty())
        return;
    if (hits.size() == 1) {
        GotoCodeSearchRec(hits.first());
        return;
    }
    TSearchListForm chooser(FServices.MainWindow());
    for (int i = 0; i < hits.size(); ++i)
        chooser.AddRow(QStringLiteral("%1 (%2:%3)").arg(hits[i].FileName).arg(hits[i].Column).arg(hits[i].Line), i);
    if (const std::optional<int> chosen = chooser.Choose(); chosen && *chosen < hits.size())
        GotoCodeSearchRec(hits[*chosen]);
}

// An already open window is matched by an exact file-name string compare. If opening fails, there
// is no jump; otherwise the jump lands in whatever Active() returns after the activation or open.
void TCodeExplorerCommands::GotoCodeSearchRec(const TCodeSearchRec &hit)
{
    TMainChildForm *open = nullptr;
    for (TMainChildForm *form : FServices.DocumentWindows())
        if (form->FileName() == hit.FileName) {
            open = form;
            break;
        }
    if (open)
        FServices.ActivateDocument(open);
    else if (!FServices.OpenDocument(hit.FileName, QFileInfo(hit.FileName).suffix(), false))
        return;
    JumpToHit(hit);
}

void TCodeExplorerCommands::JumpToHit(const TCodeSearchRec &hit)
{
    TMainChildForm *form = Active();
    if (!form)
        return;
    // Selects as many characters as the hit's name has, starting at its column.
    MoveEditor(*form->EditMemo(), {hit.Line, hit.Column, int(hit.Name.size()), false});
    form->EditMemo()->setFocus();
    form->UpdateEditorStatus();
}

// ---------------------------------------------------------------- drop-downs

QComboBox *TCodeExplorerCommands::MakeClassList(QWidget *parent)
{
    // Every box made is kept in FClassLists, so each later tree update refills all of them; a new
    // box is filled at once from the current results.
    QComboBox *box = MakeList(parent, QStringLiteral("Classes"));
    box->setObjectName(QStringLiteral("ClassList"));
    FillList(box, FClassSearchResults);
    connect(box, &QComboBox::activated, this, &TCodeExplorerCommands::ClassListItemClick);
    FClassLists << box;
    return box;
}

QComboBox *TCodeExplorerCommands::MakeFunctionList(QWidget *parent)
{
    QComboBox *box = MakeList(parent, QStringLiteral("Functions"));
    box->setObjectName(QStringLiteral("FunctionList"));
    FillList(box, FFunctionSearchResults);
    connect(box, &QComboBox::activated, this, &TCodeExplorerCommands::FunctionListItemClick);
    FFunctionLists << box;
    return box;
}

void TCodeExplorerCommands::FillList(QComboBox *box, const TCodeSearchRecArray &hits)
{
    // Signals are blocked while refilling so clearing and re-adding items does not fire the box's
    // change signals. The previously shown name is selected again by exact, case-sensitive match.
    // If it is gone, findText gives -1 and the placeholder shows.
    const QString shown = box->currentText();
    const QSignalBlocker blocker(box);
    box->clear();
    for (const TCodeSearchRec &hit : hits)
        box->addItem(hit.Name);
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TCodeExplorerCommands::CodeExplorerUpdateTree(const QString &fileName)
{
    // An empty file name means there is no document, so both lists are emptied.
    if (fileName.isEmpty()) {
        FClassSearchResults.clear();
        FFunctionSearchResults.clear();
    } else {
        // The tree copied its file's classes and functions when it was filled.
        FClassSearchResults = FModel->ClassHits();
        FFunctionSearchResults = FModel->FunctionHits();
    }
    // Boxes that have been destroyed are skipped through their QPointer.
    for (const QPointer<QComboBox> &box : std::as_const(FClassLists))
        if (box)
            FillList(box, FClassSearchResults);
    for (const QPointer<QComboBox> &box : std::as_const(FFunctionLists))
        if (box)
            FillList(box, FFunctionSearchResults);
}

void TCodeExplorerCommands::ClassListItemClick(int index)
{
    // A box's item index is the index into the results array, because FillList adds the names in
    // array order.
    if (Active() && index >= 0 && index < FClassSearchResults.size())
        JumpToHit(FClassSearchResults[index]);
}

void TCodeExplorerCommands::FunctionListItemClick(int index)
{
    if (Active() && index >= 0 && index < FFunctionSearchResults.size())
        JumpToHit(FFunctionSearchResults[index]);
}

// ---------------------------------------------------------------- declarations

void TCodeExplorerCommands::TakeHistory(const QStringList &history)
{
    // The signal fires only when the history really changed.
    if (history == FHistory)
        return;
    FHistory = history;
    emit DeclarationHistoryChanged();
}

void TCodeExplorerCommands::ShowDeclarations(int kindMask, const QString &fileName)
{
    if (!FManager)
        return;
    TCodeSearchRecArray hits;
    // Search reports whether the search is still running; if so, the form is told its results are
    // incomplete. The form lives in its own block so it is closed before navigation starts. Its
    // history is kept even when nothing was chosen.
    const bool busy = FManager->Search(DeclarationSearchKinds, hits);
    std::optional<TCodeSearchRec> chosen;
    {
        TGlobalCodeFilterForm form(FServices.MainWindow());
        form.ResultsComplete = !busy;
        form.SetHistory(FHistory);
        chosen = form.BrowseDeclarations(kindMask, fileName, std::move(hits));
        TakeHistory(form.History());
    }
    // A one-element array makes CodeExplorerGotoFile jump straight to the choice.
    if (chosen)
        CodeExplorerGotoFile({*chosen});
}

void TCodeExplorerCommands::JumpToDeclaration(const QString &word)
{
    // Declared names never begin with "$".
    const QString name = word.startsWith(QLatin1Char('$')) ? word.mid(1) : word;
    if (name.isEmpty() || !FManager)
        return;
    TCodeSearchRecArray hits;
    const bool busy = FManager->Search(DeclarationSearchKinds, hits);
    std::optional<TCodeSearchRec> chosen;
    {
        TGlobalCodeFilterForm form(FServices.MainWindow());
        form.ResultsComplete = !busy;
        form.SetHistory(FHistory);
        chosen = form.ChooseDeclaration(name, std::move(hits));
        TakeHistory(form.History());
    }
    if (chosen)
        CodeExplorerGotoFile({*chosen});
}

// ---------------------------------------------------------------- registration

namespace {

struct TDeclarationCommand {
    const char *Id;
    const char *Caption;
    int KindMask;
    bool File;
    const char *Key;
};

// Entries with File set use the active document's name and need a document to act; the others
// search across the project. An empty Key gives an empty shortcut.
const TDeclarationCommand kDeclarationCommands[] = {
    {"aFileDeclarations", "All", dkAll, true, "Alt+G"},
    {"aFileDeclarationsFunctions", "Functions", dkFunctions, true, ""},
    {"aFileDeclarationsClassesInterfaces", "Classes and Interfaces", dkClasses, true, ""},
    {"aFileDeclarationsConstants", "Constants", dkConstants, true, ""},
    {"aFileDeclarationsVariables", "Variables", dkVariables, true, ""},
    {"aProjectDeclarations", "All", dkAll, false, "Ctrl+G"},
    {"aProjectDeclarationsFunctions", "Functions", dkFunctions, false, ""},
    {"aProjectDeclarationsClassesInterfaces", "Classes and Interfaces", dkClasses, false, ""},
    {"aProjectDeclarationsConstants", "Constants", dkConstants, false, ""},
    {"aProjectDeclarationsVariables", "Variables", dkVariables, false, ""},
    // The declarations toolbar's buttons "  File" and "  Project".
    {"btn_toolbar_declaration_file_all", "File Declarations - All", dkAll, true, ""},
    {"btn_toolbar_declaration_project_all", "Project | All Opened Files Declarations - All", dkAll, false, ""},
};

} // namespace

TCodeExplorerCommands *RegisterCodeExplorer(TCommandRegistry &registry, IMainServices &services,
                                            TWebLexCodeManager &manager)
{
    // Registering twice reuses the object already under the manager.
    auto *commands = manager.findChild<TCodeExplorerCommands *>(QString(), Qt::FindDirectChildrenOnly);
    if (!commands)
        commands = new TCodeExplorerCommands(manager, services);
    // Every factory and handler below captures this guard, so each one does nothing after the
    // object is destroyed.
    QPointer<TCodeExplorerCommands> alive(commands);
    IMainServices *main = &services;

    registry.ToolPage(QStringLiteral("PageCodeExplorer")).factory = [alive](QWidget *parent) -> QWidget * {
        return alive ? alive->MakePage(parent) : nullptr;
    };
    const auto classList = [alive](QWidget *parent) -> QWidget * {
        return alive ? alive->MakeClassList(parent) : nullptr;
    };
    const auto functionList = [alive](QWidget *parent) -> QWidget * {
        return alive ? alive->MakeFunctionList(parent) : nullptr;
    };
    // A widget id that is not known yet is added to the navigation toolbar, with the class list at
    // position 30 and the function list at 40.
    if (!registry.SetWidgetFactory(QStringLiteral("ClassList"), classList))
        registry.AddToolbarWidget(QStringLiteral("ToolbarNavigation"), QStringLiteral("ClassList"), 30, classList,
                                  TCommandScope::Document);
    if (!registry.SetWidgetFactory(QStringLiteral("FunctionList"), functionList))
        registry.AddToolbarWidget(QStringLiteral("ToolbarNavigation"), QStringLiteral("FunctionList"), 40,
                                  functionList, TCommandScope::Document);

    for (const TDeclarationCommand &c : kDeclarationCommands) {
        TCommand &command = registry.Command(QLatin1String(c.Id));
        // Caption, shortcut and category are set only when still empty, so earlier settings are
        // kept; scope and handler are always replaced.
        if (command.Caption().isEmpty())
            command.SetCaption(QLatin1String(c.Caption)).SetDefaultShortcut(QKeySequence(QLatin1String(c.Key)));
        if (command.Category().isEmpty())
            command.SetCategory(QStringLiteral("Search"));
        // The File commands read the active document's name.
        command.SetScope(c.File ? TCommandScope::Document : TCommandScope::Global);
        const int mask = c.KindMask;
        const bool file = c.File;
        command.SetHandler([alive, main, mask, file] {
            if (!alive)
                return;
            // A File command with no active document does nothing.
            if (!file) {
                alive->ShowDeclarations(mask, QString());
            } else if (TMainChildForm *form = main->ActiveDocument()) {
                alive->ShowDeclarations(mask, form->FileName());
            }
        });
    }
    registry.Command(QStringLiteral("btn_toolbar_declaration_file_all")).SetToolbarCaption(QStringLiteral("  File"));
    registry.Command(QStringLiteral("btn_toolbar_declaration_project_all"))
        .SetToolbarCaption(QStringLiteral("  Project"));
    const std::pair<const char *, const char *> dropDowns[] = {
        {"btn_toolbar_declaration_file", "aFileDeclarations"},
        {"btn_toolbar_declaration_project", "aProjectDeclarations"},
    };
    // Each drop-down is filled only if it has no entries yet. The first gets, for example,
    // btn_toolbar_declaration_file_all at 10, then aFileDeclarationsFunctions at 20 up to
    // aFileDeclarationsVariables at 23.
    for (const auto &[menu, first] : dropDowns) {
        const QString id = QLatin1String(menu);
        if (!registry.MenuEntries(id).isEmpty())
            continue;
        registry.AddMenuItem(id, id + QStringLiteral("_all"), 10);
        const QString prefix = QLatin1String(first);
        int order = 20;
        for (const char *kind : {"Functions", "ClassesInterfaces", "Constants", "Variables"})
            registry.AddMenuItem(id, prefix + QLatin1String(kind), order++);
    }

    TCommand &jump = registry.Command(QStringLiteral("aJumpToDeclaration"));
    if (jump.Caption().isEmpty())
        jump.SetCaption(QStringLiteral("Jump to Declaration")).SetDefaultShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    jump.SetScope(TCommandScope::Document);
    // Searches for the word at the active editor's caret.
    jump.SetHandler([alive, main] {
        TMainChildForm *form = main->ActiveDocument();
        if (alive && form)
            alive->JumpToDeclaration(form->EditMemo()->wordAtCaret());
    });
    // The editor's own "Jump to Declaration" (its pop-up, Ctrl+D, Ctrl+click).
    DocumentHooks().jumpToDeclaration = [alive](const QString &word) {
        if (alive)
            alive->JumpToDeclaration(word);
    };

    return commands;
}
