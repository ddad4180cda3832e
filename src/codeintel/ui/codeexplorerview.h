#pragma once

// The code explorer on screen: the tree `CodeExplorer` over the explorer's
// model, with the pictures, the counts in blue, the hints, the expansion
// and focus the model keeps, and its pop-up menu; and the tool-panel page
// that puts the filter edit `CodeExplorerFilter` above it.

#include "codeintel/codeexplorer.h"

#include <QTreeView>
#include <QWidget>

class QLineEdit;
class QMenu;

class TWebLexCodeExplorer : public QTreeView {
    Q_OBJECT
public:
    explicit TWebLexCodeExplorer(TCodeExplorerModel &model, QWidget *parent = nullptr);

    TCodeExplorerModel &Model() const { return FModel; }
    TCodeExplorerNode *FocusedNode() const { return FModel.Focused(); }
    // Automatic expansion: a node opens when it gets the focus and closes
    // when it loses it.
    void SetAutoExpand(bool on) { FAutoExpand = on; }
    bool AutoExpand() const { return FAutoExpand; }

    // The top row as an index among the shown rows, and back.
    int TopRowIndex() const;
    void SetTopRowIndex(int row);
    // The shown row at that index (in display order), or none.
    QModelIndex ShownRow(int row) const;

    QMenu *PopupMenu() const { return FPopup; }

signals:
    void NodeDoubleClicked(TCodeExplorerNode *node);
    void NodeEnter(TCodeExplorerNode *node);
    void ConfigureRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ApplyExpansion(const QModelIndex &index);
    void SyncFromModel();
    void CurrentChanged(const QModelIndex &current, const QModelIndex &previous);

    TCodeExplorerModel &FModel;
    QMenu *FPopup = nullptr;
    bool FSyncing = false;
    bool FAutoExpand = false;
};

// The page "PHP Code Explorer": the filter edit above the tree.
class TCodeExplorerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCodeExplorerPanel(TCodeExplorerModel &model, QWidget *parent = nullptr);
    QLineEdit *FilterEdit() const { return FFilter; }
    TWebLexCodeExplorer *Tree() const { return FTree; }

private:
    QLineEdit *FFilter;
    TWebLexCodeExplorer *FTree;
};
