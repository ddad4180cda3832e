#pragma once
// The user's desktop: named layouts of the toolbars and panels (the
// "Desktop Layout" toolbar and sub-menu), the keys of the commands and the
// customizer that changes them, the themes with the visual style, the menu
// animation and the window's transparency (View > "Graphical User
// Interface").

#include "app/layouts/layoutstore.h"
#include "app/layouts/themes.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class IMainServices;
class QComboBox;
class QKeySequence;
class QMainWindow;
class QMenu;
class TCommand;
class TCommandRegistry;
class Tdlg_customizer;

class TDesktop : public QObject
{
    Q_OBJECT
public:
    // The questions and messages; tests answer them.
    struct Messages
    {
        std::function<std::optional<QString>(QWidget *parent, const QString &caption, const QString &prompt,
                                             const QString &text)>
            input;
        std::function<bool(QWidget *parent, const QString &text)> warningYesNo;
        std::function<void(QWidget *parent, const QString &text)> information;
        std::function<void(QWidget *parent, const QString &text)> error;
        // Shows the customizer modally.
        std::function<void(Tdlg_customizer &customizer)> customizer;
    };
    static Messages &Dialogs();

    // `tabLayout` applies the document tab bar's options (its look follows
    // the theme).
    TDesktop(QMainWindow &window, TCommandRegistry &registry, IMainServices &services,
             std::function<void()> tabLayout, QObject *parent = nullptr);
    ~TDesktop() override;

    // Before the toolbars are built: the layout box is made then.
    void BindCommands();

    // Start and close: the last arrangement and the user's keys back; both
    // kept again. Returns what could not be kept (empty when all was).
    void LoadStoredState();
    QString SaveStoredState();

    // Layouts.
    void SelectLayout(const QString &name);
    bool LoadLayout(const QString &name);
    void SaveLayoutAs();    // "Save Layout"
    void DeleteLayout();    // "Delete Layout"
    QComboBox *LayoutBox() const;
    TLayoutStore &Store() { return m_store; }

    // Keys. The commands the customizer lists: all of them.
    QList<TCommand *> CustomizableCommands() const;
    // Gives a command a key; a key another command has is refused: the
    // other command's id comes back, empty when the key was given.
    QString AssignShortcut(const QString &id, const QKeySequence &key);
    // Puts the keys on the commands' menu and toolbar items.
    void aSetShortcut();
    void ShowCustomizer();
    void CustomizerClosed();

    // Themes.
    // `byUser` false: the start-up's choice of the stored theme, which
    // changes no setting.
    void ThemeClick(const QString &item, bool byUser = true);
    void ThemeStyleClick();
    void actThemeStyle();
    void actSetTheme();
    void SelectTheme(const QString &name, bool store = true);
    void UpdateSplitterColors();
    TThemeEngine &Themes() { return m_themes; }

    // Menu animation 0 none, 1 system default, 2 random, 3 unfold, 4 slide, 5 fade.
    void SetMenuAnimation(int style);
    // The first checked animation item, at start.
    void ApplyMenuAnimation();
    int MenuAnimation() const { return m_animation; }

    // Transparency: the mode and the blend value (255 opaque).
    void TransparentModeClick();
    void TransparentValueChange(int value);
    bool Transparent() const { return m_transparent; }
    int BlendValue() const { return m_blend; }
    static QStringList TransparencyValues();

private:
    void FillTransparencyMenu(QMenu &menu);
    // The window's arrangement and the menu and toolbar items', as a layout keeps them.
    QByteArray CurrentLayout() const;
    QString CheckedTheme() const;
    void CheckTheme(const QString &item);

    QMainWindow &m_window;
    TCommandRegistry &m_registry;
    IMainServices &m_services;
    std::function<void()> m_tabLayout;
    TLayoutStore m_store;
    TThemeEngine m_themes;
    QPointer<QComboBox> m_layouts;
    QPointer<QComboBox> m_transparency;
    int m_animation = 1;
    bool m_defaultAnimate = false;
    bool m_defaultFade = false;
    bool m_transparent = false;
    int m_blend = 255;
};
