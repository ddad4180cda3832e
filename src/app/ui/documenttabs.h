#pragma once
// The document tab bar above (or below) the document area and the window
// commands: next and previous, tiling, cascading, minimising and
// maximising all, and the "Files" lists of the Windows menu and the tab
// pop-up, whose entries keep the window's id rather than its caption.

#include <QHash>
#include <QMdiArea>
#include <QObject>
#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QTabBar;
class QTimer;
class TCommandRegistry;
class TMainChildForm;

// The document area, with room at its top or bottom for the tab bar.
class TMdiArea : public QMdiArea
{
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    ~TMdiArea() override { emit closingDown(); }
    void SetMargins(const QMargins &margins) { setViewportMargins(margins); }

signals:
    // Before its windows are deleted with it.
    void closingDown();
};

class TDocumentTabs : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        // Brings a document to front and focuses its editor.
        std::function<void(TMainChildForm *)> activate;
        // Document windows in window order, the active one first.
        std::function<QList<TMainChildForm *>()> windows;
        std::function<TMainChildForm *()> active;
        // Set when a document refused to close.
        std::function<bool()> closeAborted;
        std::function<void()> clearCloseAborted;
        // After a tab came or went, with the number of documents.
        std::function<void(int documents)> countChanged;
    };

    TDocumentTabs(TMdiArea &area, TCommandRegistry &registry, Host host);

    // Binds the window commands and the "Files" lists; before the
    // subsystems register.
    void BindCommands();
    // The tab pop-up, once the registry's menus are complete.
    void BuildPopup();

    void AddWindow(QMdiSubWindow *window, TMainChildForm *form);
    QTabBar *TabBar() const { return m_tabBar; }
    QMdiSubWindow *WindowOfTab(int index) const;
    int TabOfWindow(const QMdiSubWindow *window) const;
    // The window with the id an entry of a "Files" list keeps.
    QMdiSubWindow *WindowById(int id) const;
    int IdOfWindow(const QMdiSubWindow *window) const;

    // Tab bar options: moving, close buttons, at the top or the bottom.
    void actTabLayout(bool reorder, bool closeButtons, bool bottom);
    // The tab bar shows exactly while a document is open.
    void actTabVisible(int documents);
    // Fills a "Files" list with the open documents.
    void FillFilesMenu(QMenu &menu);
    QTimer *AllowTabMovingTimer() const { return m_allowMoving; }

    // Window commands.
    void ActivateNeighbour(int step);
    void Tile(Qt::Orientation orientation);
    void Cascade();
    void ArrangeIcons();
    void SetAllWindowStates(Qt::WindowState state);
    void CloseOther();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayoutTabBar();
    void TabSelected(int index);
    void TabClosing(int index);
    void WindowActivated(QMdiSubWindow *window);
    void WindowGone(int id);
    TMainChildForm *FormOf(const QMdiSubWindow *window) const;
    QList<QMdiSubWindow *> WindowsInTabOrder() const;

    TMdiArea &m_area;
    TCommandRegistry &m_registry;
    Host m_host;
    QTabBar *m_tabBar;
    QTimer *m_allowMoving;
    QHash<int, QPointer<QMdiSubWindow>> m_windows;
    int m_nextId = 0;
    bool m_bottom = false;
    bool m_reorder = true;
    bool m_syncing = false;
    bool m_closingDown = false;
    QMenu *m_popup = nullptr;
};
