/*
 * Shows the new-document tree built from NewDocumentTree. Each node's UserRole holds its image,
 * and only kLeafImage nodes stand for document kinds. Double-click, Enter and the context menu's
 * single action all go through actNewDocumentTreeRun. That method turns the leaf's text into a
 * kind and asks TLibrary to open it. The menu item's text and enabled state are refreshed from the
 * current node just before each pop-up.
 */
#include "library/ui/newdocumentview.h"

#include "documents/mainservices.h"
#include "library/newdocumenttree.h"
#include "library/ui/codelibimages.h"
#include "library/ui/libraryservices.h"
#include "library/ui/listwidgets.h"

#include <QMenu>
#include <QTreeWidgetItemIterator>

namespace kx::library {
namespace {

// Builds the subtree depth-first. The image is stored in UserRole, which is how leaves are told
// from groups later.
void AddNode(QTreeWidget *tree, QTreeWidgetItem *parent, const TTreeNodeDecl &decl)
{
    auto *item = parent ? new QTreeWidgetItem(parent, {decl.text}) : new QTreeWidgetItem(tree, {decl.text});
    item->setIcon(0, CodeLibImage(decl.image));
    item->setData(0, Qt::UserRole, decl.image);
    for (const TTreeNodeDecl &child : decl.children)
        AddNode(tree, item, child);
}

}  // namespace

TNewDocumentView::TNewDocumentView(TLibrary &library, QWidget *parent)
    : QTreeWidget(parent)
    , m_library(library)
{
    setObjectName(QStringLiteral("NewDocumentTreeview"));
    setHeaderHidden(true);
    setExpandsOnDoubleClick(true);
    // The declared root becomes the single top-level node, which is expanded so its children show
    // at once.
    AddNode(this, nullptr, NewDocumentTree());
    topLevelItem(0)->setExpanded(true);
    KeepSelectedNodeBold(this);

    PopupNewDocument = new QMenu(this);
    PopupNewDocument->setObjectName(QStringLiteral("PopupNewDocument"));
    btn_newdocument = PopupNewDocument->addAction(QStringLiteral("Create a New File"), this,
                                                  [this] { actNewDocumentTreeRun(); });
    btn_newdocument->setObjectName(QStringLiteral("btn_newdocument"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupNewDocumentPopup();
        PopupNewDocument->popup(viewport()->mapToGlobal(pos));
    });
    // A double-click on a group node both expands it and calls this, which then returns false for
    // a non-leaf.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { actNewDocumentTreeRun(); });
    OnEnter(this, [this] { actNewDocumentTreeRun(); });
}

bool TNewDocumentView::actNewDocumentTreeRun()
{
    QTreeWidgetItem *node = currentItem();
    // Only leaf nodes are document kinds; groups and an empty selection do nothing.
    if (!node || node->data(0, Qt::UserRole).toInt() != kLeafImage)
        return false;
    // The same leaf text can give a different kind depending on the "cb_intelligent_highlighter"
    // setting.
    const std::optional<TNewDocumentKind> kind = NewDocumentKindOf(
        node->text(0), m_library.Services().SettingChecked(QStringLiteral("cb_intelligent_highlighter")));
    if (!kind)
        return false;
    return m_library.NewDocumentOfKind(*kind) != nullptr;
}

void TNewDocumentView::PopupNewDocumentPopup()
{
    QTreeWidgetItem *node = currentItem();
    // With no current node the menu keeps whatever state it had from the last pop-up.
    if (!node)
        return;
    const bool leaf = node->data(0, Qt::UserRole).toInt() == kLeafImage;
    btn_newdocument->setEnabled(leaf);
    // For a leaf named HTML the item reads "Create a New HTML File"; group nodes get the generic
    // text and a disabled item.
    btn_newdocument->setText(leaf ? QStringLiteral("Create a New ") + node->text(0) + QStringLiteral(" File")
                                  : QStringLiteral("Create a New File"));
}

bool TNewDocumentView::SelectNode(const QString &text)
{
    // Walks the whole tree in pre-order, so the first node found with equal text wins.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->text(0).compare(text, Qt::CaseInsensitive) == 0) {
            setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

}  // namespace kx::library
