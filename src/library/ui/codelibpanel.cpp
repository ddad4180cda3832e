/*
 * Shows one code library at a time as a tree: the combo box picks the library, whose file is
 * loaded into the tree. A double-click, Enter or the popup's Insert then asks CodeLibInsertion
 * what the chosen node does in the active document. That decision rests on the library index, the
 * node's depth in the tree and the picture number kept in its UserRole data. The search box and
 * its two buttons walk the tree through CodeLibSearch, and the popup's lookup entry appears only
 * for level-2 nodes of the PHP library.
 */
#include "library/ui/codelibpanel.h"

#include "settings/xmllists.h"
#include "documents/mainservices.h"
#include "library/codelibrary.h"
#include "library/ui/codelibimages.h"
#include "library/ui/librarydialogs.h"
#include "library/ui/libraryservices.h"
#include "platform/commands/commandregistry.h"
#include "platform/widgets/treesearch.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kx::library {
namespace {

// Builds the tree depth-first in the file's order, and a null parent puts nodes at top level. The
// picture number is stored in UserRole because CodeLibInsertion needs it later, and the icon alone
// cannot give it back.
void AddNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<CodeLibNode> &nodes)
{
    for (const CodeLibNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.value);
        item->setIcon(0, CodeLibImage(node.imageIndex));
        item->setData(0, Qt::UserRole, node.imageIndex);
        AddNodes(item, tree, node.children);
    }
}

}  // namespace

TCodeLibPanel::TCodeLibPanel(TLibrary &library, QWidget *parent)
    : QWidget(parent)
    , m_library(library)
{
    cb_lib_selector = new QComboBox(this);
    cb_lib_selector->setObjectName(QStringLiteral("cb_lib_selector"));
    cb_lib_selector->setToolTip(QStringLiteral("Code libraries"));
    // Sized so that every library shows in the dropdown without scrolling.
    cb_lib_selector->setMaxVisibleItems(kCodeLibCount);
    for (int i = 0; i < kCodeLibCount; ++i)
        cb_lib_selector->addItem(CodeLibCaption(i));

    edtCodeLibSearch = new QLineEdit(this);
    edtCodeLibSearch->setObjectName(QStringLiteral("edtCodeLibSearch"));
    btnCodeLibSearch = new QToolButton(this);
    btnCodeLibSearch->setObjectName(QStringLiteral("btnCodeLibSearch"));
    btnCodeLibSearch->setText(QStringLiteral("Search"));
    btnCodeLibSearchAgain = new QToolButton(this);
    btnCodeLibSearchAgain->setObjectName(QStringLiteral("btnCodeLibSearchAgain"));
    btnCodeLibSearchAgain->setText(QStringLiteral("Search again"));

    CodeLib = new QTreeWidget(this);
    CodeLib->setObjectName(QStringLiteral("CodeLib"));
    CodeLib->setHeaderHidden(true);
    // The insertion rule decides what a double-click expands.
    CodeLib->setExpandsOnDoubleClick(false);
    CodeLib->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter turns Return and Enter on the tree into an insertion instead of the view's own
    // key handling.
    CodeLib->installEventFilter(this);

    popup_codelib = new QMenu(this);
    popup_codelib->setObjectName(QStringLiteral("popup_codelib"));
    btn_codelib_lookup = popup_codelib->addAction(QStringLiteral("PHP manual"));
    btn_codelib_lookup->setObjectName(QStringLiteral("btn_codelib_lookup"));
    btn_codelib_insert = popup_codelib->addAction(QStringLiteral("Insert"));
    btn_codelib_insert->setObjectName(QStringLiteral("btn_codelib_insert"));

    auto *search = new QHBoxLayout;
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(2);
    search->addWidget(edtCodeLibSearch, 1);
    search->addWidget(btnCodeLibSearch);
    search->addWidget(btnCodeLibSearchAgain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(cb_lib_selector);
    layout->addLayout(search);
    layout->addWidget(CodeLib, 1);

    connect(cb_lib_selector, &QComboBox::currentIndexChanged, this, [this] { cb_lib_selectorChange(); });
    // This lambda asks the rule with picture 0, no text and no document only to learn whether the
    // level is a group (exit set). The real insertion asks again in CodeLibDblClick with the
    // node's own data.
    connect(CodeLib, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Group levels insert nothing: there a double-click opens or closes.
        const bool group = CodeLibInsertion(cb_lib_selector->currentIndex(), Level(item), 0, QString(), false).exit;
        if (group)
            item->setExpanded(!item->isExpanded());
        else
            CodeLibDblClick();
    });
    connect(CodeLib, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popup_codelibPopup();
        popup_codelib->popup(CodeLib->viewport()->mapToGlobal(pos));
    });
    connect(btn_codelib_insert, &QAction::triggered, this, [this] { CodeLibDblClick(); });
    connect(btn_codelib_lookup, &QAction::triggered, this,
            [this] { m_library.Services().Commands().Trigger(QStringLiteral("actLookup")); });
    connect(btnCodeLibSearch, &QToolButton::clicked, this, [this] { Search(false); });
    connect(btnCodeLibSearchAgain, &QToolButton::clicked, this, [this] { Search(true); });
    connect(edtCodeLibSearch, &QLineEdit::textChanged, this, [this] { UpdateSearchButtons(); });
    // Enter starts a fresh search when the tree has no current item, and otherwise continues from
    // the current one.
    connect(edtCodeLibSearch, &QLineEdit::returnPressed, this, [this] {
        if (!edtCodeLibSearch->text().isEmpty())
            Search(CodeLib->currentItem() != nullptr);
    });
    // The buttons start disabled while the box is empty, and textChanged keeps them in step
    // afterwards.
    UpdateSearchButtons();
}

// Counts ancestors: a top-level node is level 0, its child level 1 and a grandchild level 2.
int TCodeLibPanel::Level(const QTreeWidgetItem *item)
{
    int level = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

void TCodeLibPanel::cb_lib_selectorChange()
{
    // The tree is disabled for the load and re-enabled on every path below.
    CodeLib->setEnabled(false);
    const int index = cb_lib_selector->currentIndex();
    const QString path = CodeLibFolder(m_library.Services().ProgramFolder()) + CodeLibFileName(index);
    const LoadResult<QList<CodeLibNode>> loaded = LoadCodeLibTree(path);
    // A missing file only warns and leaves the previous library's nodes in the tree.
    if (loaded.status == LoadStatus::Missing) {
        LibraryDialogs().warning(this, QLatin1String(kCodeLibNotInstalled));
    } else {
        CodeLib->setUpdatesEnabled(false);
        // Any other failure still clears the tree and leaves it empty. The error box comes only
        // after updates are switched back on.
        CodeLib->clear();
        if (loaded.ok())
            AddNodes(nullptr, CodeLib, loaded.value);
        CodeLib->setUpdatesEnabled(true);
        if (!loaded.ok())
            LibraryDialogs().error(this, loaded.error);
    }
    CodeLib->setEnabled(true);
}

void TCodeLibPanel::Activated()
{
    // An empty tree means nothing is loaded yet, or the last load left it empty, so activation
    // loads again; a filled tree is kept.
    if (CodeLib->topLevelItemCount() == 0)
        cb_lib_selectorChange();
}

void TCodeLibPanel::CodeLibDblClick()
{
    QTreeWidgetItem *node = CodeLib->currentItem();
    // The node must be current and also selected; a current but unselected item inserts nothing.
    if (!node || !node->isSelected())
        return;
    IMainServices &services = m_library.Services();
    const bool hasDocument = services.ActiveDocument() != nullptr;
    // The rule gets the library index, the level, the picture number, the node text and whether a
    // document is active, and returns the action's kind, its texts and the exit and expand flags.
    const TCodeLibAction action = CodeLibInsertion(cb_lib_selector->currentIndex(), Level(node),
                                                   node->data(0, Qt::UserRole).toInt(), node->text(0), hasDocument);
    if (action.exit)
        return;
    switch (action.kind) {
    case TCodeLibAction::Kind::Nothing:
        break;
    case TCodeLibAction::Kind::Wrap:
        services.WrapSelection(action.open, action.close);
        break;
    case TCodeLibAction::Kind::Replace:
        services.MemoInsert(action.open);
        break;
    case TCodeLibAction::Kind::ManualLookup:
        services.Commands().Trigger(QStringLiteral("actLookup"));
        break;
    }
    // Expanding follows whatever kind of action ran.
    if (action.expand)
        node->setExpanded(true);
    // Without an active document there is no editor, so neither the focus return nor the code hint
    // runs.
    if (hasDocument) {
        m_library.FocusBack();
        // The parameter hint of an inserted call.
        services.Commands().Trigger(QStringLiteral("TimerCodeHint"));
    }
}

void TCodeLibPanel::popup_codelibPopup()
{
    QTreeWidgetItem *node = CodeLib->currentItem();
    if (node && node->isSelected()) {
        // Lookup is offered only for level-2 nodes in the PHP library, with the node's text in its
        // caption.
        btn_codelib_lookup->setVisible(cb_lib_selector->currentIndex() == int(TCodeLib::PHP) && Level(node) == 2);
        btn_codelib_lookup->setText(node->text(0) + QStringLiteral(" \u00BB PHP Manual"));
    } else {
        btn_codelib_lookup->setVisible(false);
    }
    // Insert is disabled, not hidden, while no document window is open.
    btn_codelib_insert->setEnabled(!m_library.Services().DocumentWindows().isEmpty());
}

bool TCodeLibPanel::Search(bool again)
{
    const QString text = edtCodeLibSearch->text();
    if (text.isEmpty())
        return false;
    // CodeLibSearch reports a miss through this callback, and the panel shows the warning box
    // itself.
    return CodeLibSearch(CodeLib, text, again,
                         [this] { LibraryDialogs().warning(this, QLatin1String(kCodeLibNotFound)); });
}

void TCodeLibPanel::UpdateSearchButtons()
{
    const bool any = !edtCodeLibSearch->text().isEmpty();
    btnCodeLibSearch->setEnabled(any);
    btnCodeLibSearchAgain->setEnabled(any);
}

bool TCodeLibPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CodeLib && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed by returning true so the tree does not also handle them;
        // other keys and events pass on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CodeLibDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kx::library
