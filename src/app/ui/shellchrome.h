#pragma once
// The main window's chrome built from the command registry: the menu bar,
// the toolbars of the top dock, the dock panels with their title-bar rules,
// and the tool panel; and the View commands that show and hide them.

#include "app/ui/shelltables.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QMenu;
class QTimer;
class QToolBar;
class TCommandRegistry;
class TDockPanel;
class TToolPanel;

class TShellChrome : public QObject
{
    Q_OBJECT
public:
    // `closing` tells whether the main window is closing (the restore
    // timer then changes nothing).
    TShellChrome(QMainWindow &window, TCommandRegistry &registry, TShellTables tables,
                 std::function<bool()> closing);

    // Binds the View commands; call before the subsystems register.
    void BindCommands();
    // Builds the widgets; call after the subsystems registered.
    void Build();

    QToolBar *Toolbar(const QString &id) const;
    QList<QToolBar *> Toolbars() const;
    TDockPanel *Panel(const QString &id) const;
    QList<TDockPanel *> Panels() const;
    TToolPanel *ToolPanel();
    QMenu *ToolbarsPopup() const { return m_popupToolbars; }

    void ShowPanel(const QString &id);
    void HidePanel(const QString &id);
    bool IsPanelVisible(const QString &id) const;
    // Shows the tool panel at the page.
    bool ShowToolPage(const QString &id);
    QString ActiveToolPage() const;

    // The title-bar buttons of every panel after where it sits: floating,
    // minimise only; at the bottom, neither; elsewhere both.
    void actSetPanelState();
    // Un-minimises and un-maximises the panels, then starts the restore timer.
    void actPanelRestore();
    QTimer *PanelRestoreTimer() const { return m_panelRestoreTimer; }
    // A panel just shown beside others of its side gets an even share of
    // that side when the main window left it a strip (Qt keeps the size a
    // hidden dock had, which may be next to nothing).
    void GiveUsableShare(TDockPanel *panel);

private:
    void BuildToolbars();
    void BuildPanels();
    void PanelDockChanged(TDockPanel *panel);
    void ToolPageChanged(int index);
    void SetToolbarIcons();

    QMainWindow &m_window;
    TCommandRegistry &m_registry;
    TShellTables m_tables;
    std::function<bool()> m_closing;
    QHash<QString, QToolBar *> m_toolbars;
    QList<QToolBar *> m_toolbarOrder;
    QHash<QString, TDockPanel *> m_panels;
    QList<TDockPanel *> m_panelOrder;
    QPointer<TToolPanel> m_toolPanel;
    QMenu *m_popupToolbars = nullptr;
    QTimer *m_panelRestoreTimer;
};
