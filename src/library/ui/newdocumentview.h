#pragma once
// The start page's "Document Types" tree: a double-click, Enter or the
// pop-up's item opens a new document of the chosen kind.

#include <QTreeWidget>

class QAction;
class QMenu;

namespace kx::library {

class TLibrary;

class TNewDocumentView : public QTreeWidget
{
    Q_OBJECT
public:
    TNewDocumentView(TLibrary &library, QWidget *parent = nullptr);

    QMenu *Popup() const { return PopupNewDocument; }
    QAction *NewItem() const { return btn_newdocument; }

    // Opens a new document of the selected kind; false for a node that is
    // no kind of document.
    bool actNewDocumentTreeRun();
    void PopupNewDocumentPopup();
    // Selects the node with this text (any letter case).
    bool SelectNode(const QString &text);

private:
    TLibrary &m_library;
    QMenu *PopupNewDocument;
    QAction *btn_newdocument;
};

}  // namespace kx::library
