/*
 * Builds the main window's chrome from a command registry: the menu bar, toolbars, dock panels and
 * a toolbox of tool pages, and binds toggle commands whose check marks follow the widgets'
 * visibility. Build creates the widgets and fills maps keyed by id; the handlers that BindCommands
 * installs look widgets up in those maps only when they run. Changes to where panels dock end in
 * actSetPanelState, which sets each panel's title-bar buttons according to where it sits. A
 * restartable single-shot timer gathers bursts of visibility changes into one such pass, which is
 * skipped while the window is closing. GiveUsableShare widens a panel that appears as a thin strip
 * beside its neighbours.
 */
#include "app/ui/shellchrome.h"

#include "app/ui/dockpanel.h"
#include "app/ui/toolpanel.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace {

// Id of the dock panel that holds the tool pages; ShowToolPage shows it before it selects a page.
const QString kToolbox = QStringLiteral("PanelToolbox");

// Right, and any value outside the enum's cases, maps to the right dock area.
Qt::DockWidgetArea AreaOf(TPanelArea area)
{
    switch (area) {
    case TPanelArea::Left:
        return Qt::LeftDockWidgetArea;
    case TPanelArea::Bottom:
        return Qt::BottomDockWidgetArea;
    case TPanelArea::Right:
        break;
    }
    return Qt::RightDockWidgetArea;
}

} // namespace

// Parented to the window, so the window deletes it; m_window and m_registry are references and
// must outlive it.
TShellChrome::TShellChrome(QMainWindow &window, TCommandRegistry &registry, TShellTables tables,
                           std::function<bool()> closing)
    : QObject(&window),
      m_window(window),
      m_registry(registry),
      m_tables(std::move(tables)),
      m_closing(std::move(closing)),
      m_panelRestoreTimer(new QTimer(this))
{
    m_panelRestoreTimer->setObjectName(QStringLiteral("TimerPanelRestore"));
    m_panelRestoreTimer->setSingleShot(true);
    // Restarted on every change, so a burst of dock events gives one pass 100 ms after the last
    // event.
    m_panelRestoreTimer->setInterval(100);
    connect(m_panelRestoreTimer, &QTimer::timeout, this, [this] {
        // Qt shows a side's splitter only while panels sit there; what is
        // left is to bring the title bars up to date, unless closing.
        if (!m_closing || !m_closing())
            actSetPanelState();
    });
}

// ---------------------------------------------------------------- commands

void TShellChrome::BindCommands()
{
    // Toolbar toggles: a click sets the toolbar to the opposite of the mark
    // it had (Qt has flipped it already); drop-downs show the state.
    for (auto it = m_tables.toolbarToggle.cbegin(); it != m_tables.toolbarToggle.cend(); ++it) {
        // The key and the command id are copied into the lambdas, since the iterator does not
        // outlive the loop.
        const QString toolbar = it.key();
        m_registry.Command(it.value())
            .SetHandler([this, toolbar, id = it.value()] {
                if (QToolBar *bar = Toolbar(toolbar))
                    bar->setVisible(m_registry.Command(id).IsChecked());
            })
            .SetUpdate([this, toolbar](TCommand &command) {
                QToolBar *bar = Toolbar(toolbar);
                // isVisibleTo the window, so the mark stays on for a shown toolbar even while the
                // window itself is hidden.
                command.SetChecked(bar && bar->isVisibleTo(&m_window));
            });
    }

    // Panel toggles check themselves; the handler follows the new mark.
    auto bindPanelToggle = [this](const QString &panel, const QString &id) {
        m_registry.Command(id)
            .SetHandler([this, panel, id] {
                if (m_registry.Command(id).IsChecked()) {
                    ShowPanel(panel);
                    // After the panel is shown, the panel's declared shown callback runs, if it
                    // has one.
                    if (const TPanelDecl *decl = m_registry.FindPanel(panel); decl && decl->shown)
                        decl->shown();
                } else {
                    HidePanel(panel);
                }
            })
            .SetUpdate([this, panel](TCommand &command) { command.SetChecked(IsPanelVisible(panel)); });
    };
    for (auto it = m_tables.panelToggle.cbegin(); it != m_tables.panelToggle.cend(); ++it)
        bindPanelToggle(it.key(), it.value());
    // The syntax check panel is bound to this command id in addition to anything in the table.
    bindPanelToggle(QStringLiteral("PanelSyntaxCheck"), QStringLiteral("MenuItemViewSyntaxCheck2"));

    for (auto it = m_tables.pageCommand.cbegin(); it != m_tables.pageCommand.cend(); ++it) {
        const QString page = it.key();
        m_registry.Command(it.value())
            .SetHandler([this, page] { ShowToolPage(page); })
            .SetUpdate([this, page](TCommand &command) {
                // Checked only while the toolbox is shown and this page is active; ActiveToolPage
                // stays empty until the tool panel has been created.
                command.SetChecked(IsPanelVisible(kToolbox) && ActiveToolPage() == page);
            });
    }
}

// ---------------------------------------------------------------- widgets

void TShellChrome::Build()
{
    SetToolbarIcons();
    m_registry.BuildMenuBar(m_window.menuBar());
    // Built once here and reused by the context-menu handler below.
    m_popupToolbars = m_registry.BuildMenu(QStringLiteral("PopupToolbars"), &m_window);
    BuildToolbars();
    BuildPanels();
    // The toolbars' pop-up on the menu bar and toolbars.
    m_window.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_window, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Walks up from the clicked child, so a click anywhere inside a toolbar or the menu bar
        // opens the pop-up; a click elsewhere does nothing.
        for (QWidget *w = m_window.childAt(pos); w && w != &m_window; w = w->parentWidget()) {
            if (qobject_cast<QToolBar *>(w) || qobject_cast<QMenuBar *>(w)) {
                m_popupToolbars->popup(m_window.mapToGlobal(pos));
                return;
            }
        }
    });
}

void TShellChrome::BuildToolbars()
{
    // Three rows at the top, so the default toolbars are seen whole.
    const QStringList rowStarts = {QStringLiteral("ToolbarHTML"), QStringLiteral("ToolbarNavigation")};
    for (const TToolbarDecl &decl : m_registry.Toolbars()) {
        // A break before each of the two listed toolbars starts a new row.
        if (rowStarts.contains(decl.id))
            m_window.addToolBarBreak(Qt::TopToolBarArea);
        QToolBar *bar = m_registry.BuildToolbar(decl.id, &m_window);
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        m_window.addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(decl.visibleByDefault);
        // The map serves lookups by id; the list keeps registry order for Toolbars().
        m_toolbars.insert(decl.id, bar);
        m_toolbarOrder.append(bar);
    }
}

void TShellChrome::BuildPanels()
{
    const QStyle *style = m_window.style();
    const QStyle::StandardPixmap pageIcons[] = {QStyle::SP_FileDialogListView, QStyle::SP_DirClosedIcon,
                                                QStyle::SP_FileIcon,           QStyle::SP_DirOpenIcon,
                                                QStyle::SP_DriveHDIcon,        QStyle::SP_FileDialogNewFolder,
                                                QStyle::SP_DriveNetIcon};
    for (TToolPageDecl *page : m_registry.ToolPages()) {
        // A page without its own icon gets a standard style icon picked by its index; an index
        // outside the seven entries leaves it without one.
        if (page->icon.isNull() && page->index >= 0 && page->index < int(std::size(pageIcons)))
            page->icon = style->standardIcon(pageIcons[page->index]);
    }
    TPanelDecl &toolbox = m_registry.Panel(kToolbox);
    // A factory already declared for the toolbox is kept. Only when none exists is the built-in
    // tool panel used, and that factory also records m_toolPanel and forwards page changes.
    if (!toolbox.factory) {
        toolbox.factory = [this](QWidget *parent) {
            auto *panel = new TToolPanel(m_registry.ToolPages(), parent);
            m_toolPanel = panel;
            connect(panel, &TToolPanel::pageChanged, this, &TShellChrome::ToolPageChanged);
            return panel;
        };
    }

    for (TPanelDecl *decl : m_registry.Panels()) {
        auto *panel = new TDockPanel(decl->id, decl->caption, &m_window);
        panel->SetContentFactory(decl->factory);
        const Qt::DockWidgetArea area = AreaOf(decl->area);
        // Only the dimension across the area is given, for example size 200 gives QSize(0, 200) at
        // the bottom and QSize(200, 0) on a side.
        panel->SetPreferredSize(area == Qt::BottomDockWidgetArea ? QSize(0, decl->size) : QSize(decl->size, 0));
        m_window.addDockWidget(area, panel);
        panel->setVisible(decl->visibleByDefault);
        m_panels.insert(decl->id, panel);
        m_panelOrder.append(panel);

        // Floating or re-docking any panel restores every panel and restarts the timer.
        connect(panel, &QDockWidget::topLevelChanged, this, [this] { actPanelRestore(); });
        connect(panel, &QDockWidget::dockLocationChanged, this, [this, panel] { PanelDockChanged(panel); });
        connect(panel, &QDockWidget::visibilityChanged, this, [this, panel](bool visible) {
            m_panelRestoreTimer->start();
            // Once the main window has laid the panel out.
            if (visible)
                QTimer::singleShot(0, panel, [this, panel] { GiveUsableShare(panel); });
        });
        connect(panel, &TDockPanel::closedByButton, this, [this, id = decl->id] {
            // The declared close callback, if any, runs through Guarded under the panel's id.
            if (const TPanelDecl *declared = m_registry.FindPanel(id); declared && declared->closedByButton)
                m_registry.Guarded(id, declared->closedByButton);
            m_panelRestoreTimer->start();
        });
    }
    // Sets the title-bar buttons once after all panels exist, before any dock event has fired.
    actSetPanelState();
}

void TShellChrome::SetToolbarIcons()
{
    // Icons of the desktop's theme where it has them; without one a button
    // shows its caption.
    static const char *const icons[][2] = {
        {"aNewPHP", "document-new"},       {"aOpen", "document-open"},      {"aSave", "document-save"},
        {"aSaveAs", "document-save-as"},   {"aPrint", "document-print"},     {"aUndo", "edit-undo"},
        {"aRedo", "edit-redo"},            {"aCut", "edit-cut"},             {"aCopy", "edit-copy"},
        {"aPaste", "edit-paste"},          {"aReplace", "edit-find-replace"}, {"aBold", "format-text-bold"},
        {"aItalic", "format-text-italic"}, {"aUnderline", "format-text-underline"},
        {"aLeft", "format-justify-left"},  {"aCenter", "format-justify-center"},
        {"aRight", "format-justify-right"}, {"aJustify", "format-justify-fill"},
        {"aIndent", "format-indent-more"}, {"aUnindent", "format-indent-less"},
        {"aWindowPrevious", "go-previous"}, {"aWindowNext", "go-next"},
        {"aDeclarationPrevious", "go-up"}, {"aDeclarationNext", "go-down"},
        {"aPreferences", "preferences-system"}, {"MenuItemHelpAbout", "help-about"},
        {"aExit", "application-exit"},     {"aClose", "window-close"},      {"aSearch", "edit-find"},
        {"aSearchAgain", "edit-find"},
    };
    // With no theme, or only the fallback hicolor theme, Adwaita is chosen so that fromTheme can
    // resolve the names above.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    for (const auto &[id, name] : icons) {
        TCommand *command = m_registry.Find(QLatin1String(id));
        // Ids missing from the registry are skipped, and an icon that is already set is kept.
        if (command && command->Action()->icon().isNull())
            command->SetIcon(QIcon::fromTheme(QLatin1String(name)));
    }
}

QToolBar *TShellChrome::Toolbar(const QString &id) const
{
    return m_toolbars.value(id);
}

QList<QToolBar *> TShellChrome::Toolbars() const
{
    return m_toolbarOrder;
}

TDockPanel *TShellChrome::Panel(const QString &id) const
{
    return m_panels.value(id);
}

QList<TDockPanel *> TShellChrome::Panels() const
{
    return m_panelOrder;
}

TToolPanel *TShellChrome::ToolPanel()
{
    // The toolbox content comes from its factory only when first needed; if m_toolPanel was not
    // recorded, the content is cast, and the result stays null when it is not a TToolPanel.
    if (!m_toolPanel) {
        if (TDockPanel *panel = Panel(kToolbox))
            m_toolPanel = qobject_cast<TToolPanel *>(panel->Content());
    }
    return m_toolPanel;
}

// ---------------------------------------------------------------- panels

void TShellChrome::ShowPanel(const QString &id)
{
    if (TDockPanel *panel = Panel(id)) {
        panel->show();
        panel->raise();
    }
}

void TShellChrome::HidePanel(const QString &id)
{
    if (TDockPanel *panel = Panel(id))
        panel->hide();
}

bool TShellChrome::IsPanelVisible(const QString &id) const
{
    const TDockPanel *panel = Panel(id);
    // Tested with isHidden, so a panel counts as shown even while the window itself is hidden.
    return panel && !panel->isHidden();
}

bool TShellChrome::ShowToolPage(const QString &id)
{
    ShowPanel(kToolbox);
    TToolPanel *panel = ToolPanel();
    // False when there is no tool panel or SelectPage refuses the id.
    return panel && panel->SelectPage(id);
}

QString TShellChrome::ActiveToolPage() const
{
    return m_toolPanel ? m_toolPanel->ActivePageId() : QString();
}

void TShellChrome::ToolPageChanged(int index)
{
    const QList<TToolPageDecl *> pages = m_registry.ToolPages();
    TDockPanel *toolbox = Panel(kToolbox);
    // An index out of range, or a page with an empty caption, leaves the title unchanged.
    if (toolbox && index >= 0 && index < pages.size() && !pages[index]->caption.isEmpty())
        toolbox->SetCaption(pages[index]->caption);
}

void TShellChrome::PanelDockChanged(TDockPanel *panel)
{
    Q_UNUSED(panel);
    // Each side has a single dock area, so a panel dropped at a side is in
    // that side's multi-dock already; only the title bars follow.
    actSetPanelState();
}

void TShellChrome::actSetPanelState()
{
    for (TDockPanel *panel : std::as_const(m_panelOrder)) {
        if (panel->isFloating())
            panel->SetButtons(true, false);
        else if (m_window.dockWidgetArea(panel) == Qt::BottomDockWidgetArea)
            panel->SetButtons(false, false);
        else
            panel->SetButtons(true, true);
    }
}

void TShellChrome::GiveUsableShare(TDockPanel *panel)
{
    // Skipped for hidden, floating, minimised or tabbed panels, and while the window is closing.
    if (!panel->isVisible() || panel->isFloating() || panel->IsMinimized() || m_closing())
        return;
    const Qt::DockWidgetArea area = m_window.dockWidgetArea(panel);
    if (area == Qt::NoDockWidgetArea || !m_window.tabifiedDockWidgets(panel).isEmpty())
        return;
    // Activating the layout first makes the geometries read below current.
    if (QLayout *layout = m_window.layout())
        layout->activate();
    // Panels at the bottom stand side by side, on the sides one above the
    // other; the neighbours are those in the same row (or column).
    const Qt::Orientation along =
        area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea ? Qt::Horizontal : Qt::Vertical;
    const auto extent = [along](const QWidget *w) { return along == Qt::Horizontal ? w->width() : w->height(); };
    const QRect own = panel->geometry();
    QList<QDockWidget *> row{panel};
    for (TDockPanel *other : std::as_const(m_panelOrder)) {
        if (other == panel || !other->isVisible() || other->isFloating() || other->IsMinimized() ||
            m_window.dockWidgetArea(other) != area)
            continue;
        const QRect g = other->geometry();
        // Panels share a row when their spans across the area overlap; at the bottom, a panel
        // spanning y 400–599 and one spanning 450–599 do.
        const bool sameRow = along == Qt::Horizontal ? g.top() < own.bottom() && own.top() < g.bottom()
                                                     : g.left() < own.right() && own.left() < g.right();
        if (sameRow && m_window.tabifiedDockWidgets(other).isEmpty())
            row << other;
    }
    // A panel alone in its row has no neighbour to take room from.
    if (row.size() < 2)
        return;
    int total = 0;
    for (const QDockWidget *dock : std::as_const(row))
        total += extent(dock);
    const int fair = total / int(row.size());
    // Smaller than half its share is a strip, not a size the user chose.
    if (extent(panel) * 2 >= fair)
        return;
    // The others give up room in proportion to what they have.
    const int rest = total - extent(panel);
    QList<int> sizes{fair};
    for (qsizetype i = 1; i < row.size(); ++i)
        sizes << (rest > 0 ? qMax(1, int(qint64(extent(row[i])) * (total - fair) / rest)) : fair);
    // The panel is first in row, matching sizes[0] = fair.
    m_window.resizeDocks(row, sizes, along);
}

void TShellChrome::actPanelRestore()
{
    // Every panel's Restore runs, not only the one that floated or docked; the timer then
    // schedules the title-bar pass.
    for (TDockPanel *panel : std::as_const(m_panelOrder))
        panel->Restore();
    m_panelRestoreTimer->start();
}
