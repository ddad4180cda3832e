/*
 * Keeps a QTabBar in step with the sub-windows of a TMdiArea and places it in a strip of the
 * area's viewport margin, above or below the windows. AddWindow gives each window an increasing
 * integer id, stored both in m_windows and as its tab's data, so tabs, windows and "Files" menu
 * entries find one another by id rather than by index or pointer. A click on a tab activates the
 * document through the Host callbacks, and an activation in the area moves the current tab back;
 * m_syncing stops each side from echoing the other. A tab is removed only when its window's
 * destroyed signal reaches WindowGone. BindCommands and BuildPopup must be called after
 * construction to hook up the commands and the pop-up.
 */
#include "app/ui/documenttabs.h"

#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

TDocumentTabs::TDocumentTabs(TMdiArea &area, TCommandRegistry &registry, Host host)
    : QObject(&area),
      m_area(area),
      m_registry(registry),
      m_host(std::move(host)),
      m_tabBar(new QTabBar(&area)),
      m_allowMoving(new QTimer(this))
{
    // Windows of their own, so they can be tiled and cascaded; the tab bar
    // is ours.
    m_area.setViewMode(QMdiArea::SubWindowView);
    m_area.setFrameShape(QFrame::NoFrame);
    m_tabBar->setObjectName(QStringLiteral("TabMDI"));
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->setMovable(true);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The bar starts hidden; actTabVisible shows it once a document has been added.
    m_tabBar->hide();
    // Each resize of the area then reaches eventFilter, which lays the bar out again.
    m_area.installEventFilter(this);

    m_allowMoving->setObjectName(QStringLiteral("TimerAllowTabMoving"));
    m_allowMoving->setSingleShot(true);
    // For one second after a close, no drag can start on tabs that are shifting under the mouse.
    m_allowMoving->setInterval(1000);
    // The timer restores the user's m_reorder setting rather than plain true, so reordering that
    // was switched off in the meantime stays off.
    connect(m_allowMoving, &QTimer::timeout, this, [this] { m_tabBar->setMovable(m_reorder); });

    connect(m_tabBar, &QTabBar::currentChanged, this, &TDocumentTabs::TabSelected);
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, &TDocumentTabs::TabClosing);
    connect(&m_area, &QMdiArea::subWindowActivated, this, &TDocumentTabs::WindowActivated);
    // TMdiArea emits this from its destructor before its windows are deleted, so WindowGone can
    // then skip a tab bar that is itself being torn down.
    connect(&m_area, &TMdiArea::closingDown, this, [this] { m_closingDown = true; });
    connect(m_tabBar, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The pop-up works on the tab under the mouse.
        const int index = m_tabBar->tabAt(pos);
        // tabAt gives -1 away from any tab; the current tab then stays as it is, and the pop-up
        // acts on it.
        if (index >= 0)
            m_tabBar->setCurrentIndex(index);
        // m_popup stays null until BuildPopup has run.
        if (m_popup)
            m_popup->popup(m_tabBar->mapToGlobal(pos));
    });
}

void TDocumentTabs::BindCommands()
{
    // The step is handed to ActivateNeighbour, which wraps around at both ends of the tab order.
    m_registry.Command(QStringLiteral("aWindowPrevious")).SetHandler([this] { ActivateNeighbour(-1); });
    m_registry.Command(QStringLiteral("aWindowNext")).SetHandler([this] { ActivateNeighbour(1); });
    m_registry.Command(QStringLiteral("aWindowTileH")).SetHandler([this] { Tile(Qt::Horizontal); });
    m_registry.Command(QStringLiteral("aWindowTileV")).SetHandler([this] { Tile(Qt::Vertical); });
    m_registry.Command(QStringLiteral("aWindowCasade")).SetHandler([this] { Cascade(); });
    m_registry.Command(QStringLiteral("aWindowArrangeIcons")).SetHandler([this] { ArrangeIcons(); });
    m_registry.Command(QStringLiteral("aWindowMin")).SetHandler([this] { SetAllWindowStates(Qt::WindowMinimized); });
    m_registry.Command(QStringLiteral("aWindowMax")).SetHandler([this] { SetAllWindowStates(Qt::WindowMaximized); });
    m_registry.Command(QStringLiteral("ItemTabCloseOther")).SetHandler([this] { CloseOther(); });
    // Both menus share one hook, so each is rebuilt from scratch every time it pops up.
    for (const QString &id : {QStringLiteral("btnFiles"), QStringLiteral("btnWindows")})
        m_registry.Menu(id).popupHooks.push_back([this](QMenu &menu) { FillFilesMenu(menu); });
}

void TDocumentTabs::BuildPopup()
{
    // The menu is parented to the tab bar, so it is deleted along with the bar.
    m_popup = m_registry.BuildMenu(QStringLiteral("PopupTabs"), m_tabBar);
}

// ---------------------------------------------------------------- tabs

void TDocumentTabs::AddWindow(QMdiSubWindow *window, TMainChildForm *form)
{
    // Pre-increment makes the first id 1, so 0 never names a window and IdOfWindow can use it to
    // mean not found.
    const int id = ++m_nextId;
    m_windows.insert(id, window);
    window->setWindowIcon(window->style()->standardIcon(QStyle::SP_FileIcon));
    // addTab on an empty bar makes the new tab current and emits currentChanged; the flag keeps
    // TabSelected from activating a document in response.
    m_syncing = true;
    const int index = m_tabBar->addTab(form->TabCaption());
    m_tabBar->setTabData(index, id);
    m_tabBar->setTabToolTip(index, form->TabHint());
    m_syncing = false;
    // The tab is looked up by id each time because its index shifts when tabs are moved or
    // removed.
    connect(form, &TMainChildForm::captionChanged, this, [this, form, id] {
        for (int i = 0; i < m_tabBar->count(); ++i) {
            if (m_tabBar->tabData(i).toInt() == id) {
                m_tabBar->setTabText(i, form->TabCaption());
                m_tabBar->setTabToolTip(i, form->TabHint());
            }
        }
    });
    // The id is captured by value because the window pointer is no longer usable by the time
    // destroyed fires.
    connect(window, &QObject::destroyed, this, [this, id] { WindowGone(id); });
    actTabVisible(int(m_windows.size()));
    if (m_host.countChanged)
        m_host.countChanged(int(m_windows.size()));
}

QMdiSubWindow *TDocumentTabs::WindowOfTab(int index) const
{
    // An index out of range gives nullptr, and so does a tab whose window has been destroyed,
    // since its QPointer is then null.
    return index >= 0 && index < m_tabBar->count() ? WindowById(m_tabBar->tabData(index).toInt()) : nullptr;
}

int TDocumentTabs::TabOfWindow(const QMdiSubWindow *window) const
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (WindowOfTab(i) == window)
            return i;
    }
    // -1 when no tab holds the window.
    return -1;
}

QMdiSubWindow *TDocumentTabs::WindowById(int id) const
{
    return m_windows.value(id);
}

int TDocumentTabs::IdOfWindow(const QMdiSubWindow *window) const
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value() == window)
            return it.key();
    }
    return 0;
}

TMainChildForm *TDocumentTabs::FormOf(const QMdiSubWindow *window) const
{
    // qobject_cast gives null when the window holds some other widget.
    return window ? qobject_cast<TMainChildForm *>(window->widget()) : nullptr;
}

void TDocumentTabs::TabSelected(int index)
{
    // With one tab or none there is nothing to switch to; this also covers the first addTab.
    if (m_syncing || m_tabBar->count() <= 1)
        return;
    QMdiSubWindow *window = WindowOfTab(index);
    TMainChildForm *form = FormOf(window);
    // Skipping the form that is already active prevents a second activation when WindowActivated
    // has just set this tab.
    if (!form || form == m_host.active())
        return;
    m_host.activate(form);
    form->SetCodeManagerLinked(true);
    form->UpdateEditorStatus();
}

void TDocumentTabs::TabClosing(int index)
{
    // The tab stays until its document has agreed to close; no drag may
    // start on it meanwhile.
    const bool wasMovable = m_tabBar->isMovable();
    // If the document refuses to close, the tab simply stays where it is.
    m_tabBar->setMovable(false);
    if (QMdiSubWindow *window = WindowOfTab(index))
        window->close();
    // The timer is started only when moving was on, and when it fires it restores m_reorder.
    if (wasMovable)
        m_allowMoving->start();
}

void TDocumentTabs::WindowGone(int id)
{
    // The id is removed first, so the counts passed on below already leave this window out.
    m_windows.remove(id);
    if (m_closingDown)
        return;
    // The remaining tabs shift under the mouse, so dragging pauses for one second.
    m_tabBar->setMovable(false);
    m_allowMoving->start();
    // Removing the current tab moves currentChanged to a neighbour; the flag stops that tab from
    // being activated here, because the area chooses the next window itself and WindowActivated
    // follows it.
    m_syncing = true;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->tabData(i).toInt() == id) {
            m_tabBar->removeTab(i);
            // Ids are unique, so at most one tab can match.
            break;
        }
    }
    m_syncing = false;
    actTabVisible(int(m_windows.size()));
    if (m_host.countChanged)
        m_host.countChanged(int(m_windows.size()));
}

void TDocumentTabs::WindowActivated(QMdiSubWindow *window)
{
    const int index = TabOfWindow(window);
    // A null or unknown window, such as when the area loses its last active window, leaves the bar
    // unchanged.
    if (index < 0)
        return;
    m_syncing = true;
    m_tabBar->setCurrentIndex(index);
    m_syncing = false;
}

void TDocumentTabs::actTabLayout(bool reorder, bool closeButtons, bool bottom)
{
    // Kept so that the one-second timer restores this choice after a close.
    m_reorder = reorder;
    m_tabBar->setMovable(reorder);
    m_tabBar->setTabsClosable(closeButtons);
    m_bottom = bottom;
    m_tabBar->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    LayoutTabBar();
}

void TDocumentTabs::actTabVisible(int documents)
{
    m_tabBar->setVisible(documents > 0);
    LayoutTabBar();
}

void TDocumentTabs::LayoutTabBar()
{
    if (m_tabBar->isHidden()) {
        // A hidden bar takes no room, so the windows get the whole area.
        m_area.SetMargins({});
        return;
    }
    // The bar is at least 21 pixels tall; for example, a size hint of 18 gives 21.
    const int height = std::max(21, m_tabBar->sizeHint().height());
    const int width = m_area.width();
    if (m_bottom) {
        m_area.SetMargins({0, 0, 0, height});
        // The bar covers the margin strip that was just reserved at the bottom.
        m_tabBar->setGeometry(0, m_area.height() - height, width, height);
    } else {
        m_area.SetMargins({0, height, 0, 0});
        m_tabBar->setGeometry(0, 0, width, height);
    }
    // The bar is raised so that it stays above the area's viewport.
    m_tabBar->raise();
}

bool TDocumentTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_area && event->type() == QEvent::Resize)
        LayoutTabBar();
    // The event is always passed on; the filter only reacts to it.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lists

void TDocumentTabs::FillFilesMenu(QMenu &menu)
{
    // The menu is rebuilt on every pop-up, so old entries go first.
    menu.clear();
    TMainChildForm *active = m_host.active();
    for (TMainChildForm *form : m_host.windows()) {
        QMdiSubWindow *window = nullptr;
        // A form is listed only if a tab-tracked window holds it; any other form is skipped.
        for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
            if (it.value() && it.value()->widget() == form)
                window = it.value();
        }
        if (!window)
            continue;
        QString caption = form->FileName();
        // A trailing " *" marks a document with unsaved changes.
        if (form->EditMemo()->isModified())
            caption += QStringLiteral(" *");
        // A name with "&" in it is shown as it is, not as an accelerator.
        QAction *entry = menu.addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        entry->setCheckable(true);
        entry->setChecked(form == active);
        entry->setData(IdOfWindow(window));
        // Capturing the id rather than the pointer means an entry whose window has closed in the
        // meantime does nothing.
        connect(entry, &QAction::triggered, this, [this, id = IdOfWindow(window)] {
            if (TMainChildForm *target = FormOf(WindowById(id)))
                m_host.activate(target);
        });
    }
}

// ---------------------------------------------------------------- windows

QList<QMdiSubWindow *> TDocumentTabs::WindowsInTabOrder() const
{
    QList<QMdiSubWindow *> windows;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        // Tabs whose window is already destroyed are left out.
        if (QMdiSubWindow *window = WindowOfTab(i))
            windows.append(window);
    }
    return windows;
}

void TDocumentTabs::ActivateNeighbour(int step)
{
    const QList<QMdiSubWindow *> windows = WindowsInTabOrder();
    // With fewer than two windows, there is nowhere to move.
    if (windows.size() < 2)
        return;
    const qsizetype current = windows.indexOf(m_area.activeSubWindow());
    // When no window is active, the search starts from tab 0; for example, with 3 windows, index 0
    // and step -1 give (0 - 1 + 3) % 3 = 2, the last tab.
    const qsizetype next = ((current < 0 ? 0 : current) + step + windows.size()) % windows.size();
    if (TMainChildForm *form = FormOf(windows[next]))
        m_host.activate(form);
}

void TDocumentTabs::Tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : WindowsInTabOrder()) {
        // Minimised windows keep their place and take no share of the area.
        if (!window->isMinimized())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    const QRect area = m_area.viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // Restoring the window first lets a maximised one accept the geometry set below.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            // One above the other, each the full width.
            const int top = area.height() * i / n;
            // Heights come from integer bounds, so they add up exactly: a height of 100 with n = 3
            // gives tops 0, 33 and 66 and heights 33, 33 and 34.
            windows[i]->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            windows[i]->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void TDocumentTabs::Cascade()
{
    for (QMdiSubWindow *window : WindowsInTabOrder()) {
        // Maximised windows are restored first so that QMdiArea can cascade them.
        if (window->isMaximized())
            window->showNormal();
    }
    m_area.cascadeSubWindows();
}

void TDocumentTabs::ArrangeIcons()
{
    int left = 0;
    const int bottom = m_area.viewport()->height();
    for (QMdiSubWindow *window : WindowsInTabOrder()) {
        if (!window->isMinimized())
            continue;
        // Minimised windows are lined up along the bottom edge, from left to right in tab order.
        window->move(left, bottom - window->height());
        left += window->width();
    }
}

void TDocumentTabs::SetAllWindowStates(Qt::WindowState state)
{
    // Windows are taken in reverse creation order, newest first; any state other than minimised
    // maximises them.
    const QList<QMdiSubWindow *> windows = m_area.subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (state == Qt::WindowMinimized)
            (*it)->showMinimized();
        else
            (*it)->showMaximized();
    }
}

void TDocumentTabs::CloseOther()
{
    // The flag is cleared first, so an abort from an earlier close does not stop this run.
    m_host.clearCloseAborted();
    TMainChildForm *active = m_host.active();
    const QList<TMainChildForm *> forms = m_host.windows();
    // Documents are closed from the end of the host's list toward its start, and the active one is
    // kept.
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        if (*it == active)
            continue;
        QMdiSubWindow *window = nullptr;
        for (const QPointer<QMdiSubWindow> &candidate : std::as_const(m_windows)) {
            if (candidate && candidate->widget() == *it)
                window = candidate;
        }
        // The run stops at the first refusal or abort and leaves the remaining documents open; a
        // form without a tracked window is skipped.
        if (window && (!window->close() || m_host.closeAborted()))
            break;
    }
}
