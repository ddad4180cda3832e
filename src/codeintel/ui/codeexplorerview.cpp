/*
 * Shows TCodeExplorerModel as a tree and keeps expansion, the current row and the scroll position
 * in step with the model in both directions. The model holds each node's Expanded flag, the
 * focused node and a pending top row. The view applies these on construction, on inserted rows and
 * when an update finishes, and writes the user's changes back. FSyncing marks changes that come
 * from the model, so the view's own signal handlers do not echo them back. The delegate draws the
 * model's pictures and extra text, and the panel adds a filter line above the tree.
 */
#include "codeintel/ui/codeexplorerview.h"

#include "codeintel/ui/treeimages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The picture by the model's number, and the count or "(dynamic)" in blue
// after the caption.
class TCodeExplorerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The picture comes from the model's image number; a null icon leaves the base decoration
        // as it was.
        const QIcon icon = CodeTreeImage(index.data(TCodeExplorerModel::ImageIndexRole).toInt());
        if (!icon.isNull()) {
            option->icon = icon;
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base paint draws the caption; the extra text is drawn after it in the same text
        // rectangle.
        QStyledItemDelegate::paint(painter, option, index);
        const QString extra = index.data(TCodeExplorerModel::StaticTextRole).toString();
        if (extra.isEmpty())
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QFontMetrics metrics(opt.font);
        // The extra text starts at text left + focus margin + caption width + one space. For
        // example, 20 + 3 + 40 + 4 gives 67.
        const int x = textRect.left() + margin + metrics.horizontalAdvance(opt.text) + metrics.horizontalAdvance(u' ');
        // When there is no room left, the extra text is not drawn at all.
        if (x >= textRect.right())
            return;
        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        // Blue unless the row is selected, where the highlighted-text colour keeps it readable.
        painter->setPen(selected ? opt.palette.color(QPalette::HighlightedText) : QColor(Qt::blue));
        painter->setFont(opt.font);
        painter->drawText(QRect(x, textRect.top(), textRect.right() - x, textRect.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, extra);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString extra = index.data(TCodeExplorerModel::StaticTextRole).toString();
        if (!extra.isEmpty())
            size.rwidth() += QFontMetrics(option.font).horizontalAdvance(u' ' + extra);
        return size;
    }
};

} // namespace

TWebLexCodeExplorer::TWebLexCodeExplorer(TCodeExplorerModel &model, QWidget *parent)
    : QTreeView(parent),
      FModel(model)
{
    setObjectName(QStringLiteral("CodeExplorer"));
    setHeaderHidden(true);
    setRootIsDecorated(false);   // the top nodes cannot be collapsed
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TCodeExplorerDelegate(this));
    setModel(&model);
    header()->setStretchLastSection(true);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("PopupMenuCE"));
    QAction *configure = FPopup->addAction(QStringLiteral("Configure Code Explorer..."));
    configure->setObjectName(QStringLiteral("btn_ce_configure"));
    connect(configure, &QAction::triggered, this, &TWebLexCodeExplorer::ConfigureRequested);

    QPointer<TWebLexCodeExplorer> self(this);
    // The model asks the view for its top row through this; it gets -1 once the view is gone.
    model.TopRowIndex = [self] { return self ? self->TopRowIndex() : -1; };

    // Model-driven expansion is applied with FSyncing set, so the expanded and collapsed handlers
    // do not write it back.
    connect(&model, &TCodeExplorerModel::ExpandedChanged, this, [this](const QModelIndex &index, bool expanded) {
        const bool wasSyncing = std::exchange(FSyncing, true);
        setExpanded(index, expanded);
        FSyncing = wasSyncing;
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        // Rows that come (back) take the expansion the model keeps for them.
        for (int row = first; row <= last; ++row)
            ApplyExpansion(FModel.index(row, 0, parent));
    });
    connect(&model, &TCodeExplorerModel::UpdateFinished, this, &TWebLexCodeExplorer::SyncFromModel);
    // Another file starts at its top (unless its own top row comes back).
    connect(&model, &QAbstractItemModel::modelReset, this, &QTreeView::scrollToTop);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        // Expansion by the user is stored in the model.
        if (!FSyncing)
            FModel.SetExpanded(FModel.NodeOf(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (FSyncing)
            return;
        TCodeExplorerNode *node = FModel.NodeOf(index);
        // A node that may not collapse is reopened at once, and the model is left unchanged.
        if (node && !FModel.CanCollapse(*node)) {
            const bool wasSyncing = std::exchange(FSyncing, true);
            setExpanded(index, true);
            FSyncing = wasSyncing;
            return;
        }
        FModel.SetExpanded(node, false);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TWebLexCodeExplorer::CurrentChanged);
    // The current row and top row first, then the stored expansion of every top-level row.
    SyncFromModel();
    for (int row = 0; row < model.rowCount(); ++row)
        ApplyExpansion(model.index(row, 0));
}

void TWebLexCodeExplorer::ApplyExpansion(const QModelIndex &index)
{
    const TCodeExplorerNode *node = FModel.NodeOf(index);
    if (!node)
        return;
    // setExpanded is called only when view and model differ.
    if (node->Expanded != isExpanded(index)) {
        const bool wasSyncing = std::exchange(FSyncing, true);
        setExpanded(index, node->Expanded);
        FSyncing = wasSyncing;
    }
    const int rows = FModel.rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = FModel.index(row, 0, index);
        // The walk covers the whole subtree, collapsed parts included, so a parent opened later
        // shows its children as stored. It recurses only into nodes that have children.
        if (!FModel.NodeOf(child)->Children.empty())
            ApplyExpansion(child);
    }
}

void TWebLexCodeExplorer::SyncFromModel()
{
    const bool wasSyncing = std::exchange(FSyncing, true);
    // Invalid when nothing is focused or the focused node has no row.
    const QModelIndex focused = FModel.IndexOf(FModel.Focused());
    if (focused.isValid()) {
        if (focused != currentIndex())
            selectionModel()->setCurrentIndex(focused, QItemSelectionModel::ClearAndSelect);
    } else if (currentIndex().isValid()) {
        selectionModel()->clear();
    }
    FSyncing = wasSyncing;
    // The pending top row is taken once; a negative value is ignored.
    if (const std::optional<int> top = FModel.TakePendingTopRow(); top && *top >= 0)
        SetTopRowIndex(*top);
}

void TWebLexCodeExplorer::CurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Rows moving under a refresh are no choice of the user's.
    if (FSyncing || FModel.Updating())
        return;
    TCodeExplorerNode *node = FModel.NodeOf(current);
    if (FAutoExpand) {
        const bool wasSyncing = std::exchange(FSyncing, true);
        TCodeExplorerNode *old = FModel.NodeOf(previous);
        bool ancestor = false;   // moving into a child keeps its parent open
        // Walks from the new node up through its parents looking for the previous one. Moving from
        // a class to one of its methods finds the class on that path, so the class stays open.
        for (const TCodeExplorerNode *up = node; up && !ancestor; up = up->Parent)
            ancestor = up == old;
        // The previous node is collapsed only if it is not an ancestor and the model allows it.
        if (old && !ancestor && FModel.CanCollapse(*old)) {
            setExpanded(previous, false);
            FModel.SetExpanded(old, false);
        }
        if (node) {
            setExpanded(current, true);
            FModel.SetExpanded(node, true);
        }
        FSyncing = wasSyncing;
    }
    // The focused node is recorded even when auto-expand is off.
    FModel.SetFocused(node);
}

int TWebLexCodeExplorer::TopRowIndex() const
{
    // The row at the view's top-left corner, counted from the first shown row. It is 0-based, and
    // -1 when no row is visible.
    QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return -1;
    int row = 0;
    while ((top = indexAbove(top)).isValid())
        ++row;
    return row;
}

QModelIndex TWebLexCodeExplorer::ShownRow(int row) const
{
    // ShownRow walks down from the first row; a row past the end gives an invalid index, and
    // SetTopRowIndex then does nothing.
    QModelIndex index = FModel.index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

void TWebLexCodeExplorer::SetTopRowIndex(int row)
{
    const QModelIndex index = ShownRow(row);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TWebLexCodeExplorer::keyPressEvent(QKeyEvent *event)
{
    // Enter is taken only when there is a current row; otherwise the default handling runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        event->accept();
        emit NodeEnter(FModel.NodeOf(currentIndex()));
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TWebLexCodeExplorer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so the signal names the row that is current after the click.
    QTreeView::mouseDoubleClickEvent(event);
    if (currentIndex().isValid())
        emit NodeDoubleClicked(FModel.NodeOf(currentIndex()));
}

void TWebLexCodeExplorer::contextMenuEvent(QContextMenuEvent *event)
{
    // The same menu opens wherever the view is clicked, whatever row is under the cursor.
    FPopup->popup(event->globalPos());
}

// ---------------------------------------------------------------- page

TCodeExplorerPanel::TCodeExplorerPanel(TCodeExplorerModel &model, QWidget *parent)
    : QWidget(parent),
      FFilter(new QLineEdit(this)),
      FTree(new TWebLexCodeExplorer(model, this))
{
    FFilter->setObjectName(QStringLiteral("CodeExplorerFilter"));
    FFilter->setClearButtonEnabled(true);
    FFilter->setPlaceholderText(QStringLiteral("Filter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FFilter);
    layout->addWidget(FTree);
    QPointer<TCodeExplorerModel> tree(&model);
    // A guarded pointer, so typing after the model is gone does nothing; every change of the text
    // reapplies the filter.
    connect(FFilter, &QLineEdit::textChanged, this, [tree](const QString &text) {
        if (tree)
            tree->SetFilter(text, true);
    });
}
