#pragma once
// The named themes of View > "Graphical User Interface": each is a look of
// its own on the Fusion style (a palette and the colours of the menus,
// toolbars, status bar and panel splitters). "Default" is the desktop's own
// style and colours.

#include <QColor>
#include <QString>

class QMainWindow;

struct TThemeItem
{
    const char *item;     // the menu item and its setting ("Theme9")
    const char *caption;  // "Office 2007"
    const char *name;     // the theme's name ("Office2007")
};
// In the order the start-up looks for the checked one, which is the menu's.
inline constexpr TThemeItem kThemeItems[] = {
    {"Theme0", "None", "Default"},
    {"Theme1", "Aluminum", "Aluminum"},
    {"Theme21", "Eos", "Eos"},
    {"Theme9", "Office 2007", "Office2007"},
    {"Theme10", "Office 11 Adaptive 1", "Office11Adaptive"},
    {"Theme3", "Office 11 Adaptive 2", "NewOfficeAdaptive"},
    {"Theme12", "Office 11 XP", "Office11XP"},
    {"Theme4", "Office XP", "NewOffice"},
    {"Theme14", "OfficeK", "OfficeK"},
    {"Theme16", "SentimoX", "SentimoX"},
    {"Theme17", "Stripes", "Stripes"},
    {"Theme18", "Whidbey", "Whidbey"},
    {"Theme19", "Xito", "Xito"},
    {"Theme22", "Nexos 1", "Nexos2"},
    {"Theme23", "Nexos 2", "Nexos3"},
    {"Theme24", "Nexos 3", "Nexos4"},
};

// The colours a theme gives the program's own painting.
struct TThemeColours
{
    QColor checkedText;        // splitters
    QColor toolbarBackground;  // the tool panel's tabs, the document tab bar
};

class TThemeEngine
{
public:
    explicit TThemeEngine(QMainWindow &window);

    // The look of a theme by name; an unknown name is "Default".
    void SetTheme(const QString &name);
    const QString &Theme() const { return m_theme; }
    // On: widgets keep the desktop's own colours and only the chrome wears
    // the theme; off: the whole program takes the theme's colours.
    void SetVisualStyles(bool on);
    bool VisualStyles() const { return m_visualStyles; }
    TThemeColours Colours() const;
    // The splitters between the panels in the theme's checked-text colour.
    void UpdateSplitterColors();

private:
    void Apply();

    QMainWindow &m_window;
    QString m_desktopStyle;
    QString m_theme = QStringLiteral("Default");
    bool m_visualStyles = false;
    QString m_splitterSheet;
};
