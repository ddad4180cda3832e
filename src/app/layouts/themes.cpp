/*
 * Turns a theme name into the application's look. A table of colours per theme yields both a
 * QPalette for the widgets and a style sheet for the menu bar, toolbars, menus and status bar,
 * which is set on the main window. Apply puts all of it in force; SetTheme, SetVisualStyles and
 * UpdateSplitterColors each change state and then call it. A name found in the table switches the
 * application to Fusion, and any other name becomes "Default", which brings back the style
 * remembered at construction with that style's standard palette. The splitter rule is appended
 * after the chrome sheet, so both survive each Apply.
 */
#include "app/layouts/themes.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// A theme's colours: the window and the widgets, the selection, and the
// chrome (a gradient from top to bottom for bars, the menus' background).
struct TLook
{
    const char *name;
    // Each colour is read as a QRgb and passed to QColor(QRgb), which ignores the alpha byte, so
    // each colour comes out fully opaque.
    QRgb window, base, text, button, highlight, highlightText;
    // checkedText is the accent colour: the placeholder text, the menu border and separator, and
    // the splitters all use it.
    QRgb barTop, barBottom, barText, menu, checkedText;
};

// Looked up by name through FindLook. A name from kThemeItems that is absent here is applied as
// "Default".
const TLook kLooks[] = {
    {"Aluminum", 0xE4E6E8, 0xFFFFFF, 0x1E1E1E, 0xDCDFE2, 0x7D8B99, 0xFFFFFF,
     0xF4F5F6, 0xC9CDD2, 0x1E1E1E, 0xF2F3F4, 0x6C7782},
    {"Eos", 0x2F3B45, 0x3A4752, 0xE8ECEF, 0x3C4A56, 0x4FA3C7, 0x0E1A22,
     0x4A5B69, 0x2B3640, 0xE8ECEF, 0x34424D, 0x8FC9E3},
    {"Office2007", 0xDDE8F5, 0xFFFFFF, 0x15428B, 0xD6E4F5, 0xFFD58D, 0x15428B,
     0xE3EFFF, 0xAFD2FF, 0x15428B, 0xF6F9FD, 0x6593CF},
    {"Office11Adaptive", 0xD8E4F8, 0xFFFFFF, 0x000000, 0xC3DAF9, 0xFFEEC2, 0x000000,
     0xDDECFE, 0x81A9E2, 0x000000, 0xF6F6F6, 0x002D96},
    {"NewOfficeAdaptive", 0xECE9D8, 0xFFFFFF, 0x000000, 0xE3E0CF, 0xC1D2EE, 0x000000,
     0xFCFCF9, 0xD8D2BD, 0x000000, 0xFCFCF9, 0x316AC5},
    {"Office11XP", 0xEEEEEE, 0xFFFFFF, 0x000000, 0xE4E4E4, 0xB6BDD2, 0x000000,
     0xFAFAFA, 0xD6D6D6, 0x000000, 0xF9F8F7, 0x0A246A},
    {"NewOffice", 0xF0EEE6, 0xFFFFFF, 0x000000, 0xE8E6DE, 0x0A246A, 0xFFFFFF,
     0xF7F6F3, 0xDBD8D1, 0x000000, 0xF9F8F7, 0x0A246A},
    {"OfficeK", 0xEFEBE7, 0xFFFFFF, 0x232629, 0xE6E1DC, 0x3DAEE9, 0xFFFFFF,
     0xF5F3F1, 0xDAD4CE, 0x232629, 0xFAF9F8, 0x2980B9},
    {"SentimoX", 0xE9E4DE, 0xFFFDFA, 0x2D2620, 0xDFD7CE, 0xE8914A, 0xFFFFFF,
     0xF6F1EB, 0xCFC3B5, 0x2D2620, 0xFBF8F4, 0xC46A24},
    {"Stripes", 0xE7E7E7, 0xFFFFFF, 0x202020, 0xDDDDDD, 0x5A7FA8, 0xFFFFFF,
     0xFFFFFF, 0xBEBEBE, 0x202020, 0xF5F5F5, 0x44617F},
    {"Whidbey", 0xEEEDE5, 0xFFFFFF, 0x000000, 0xE5E3D6, 0xC1D2EE, 0x000000,
     0xFAFAF6, 0xDAD7C5, 0x000000, 0xF9F8F4, 0xB58D2C},
    {"Xito", 0x2B2B2B, 0x1F1F1F, 0xDADADA, 0x353535, 0x6AAB3C, 0x101010,
     0x444444, 0x262626, 0xDADADA, 0x303030, 0x8ED05F},
    {"Nexos2", 0x1E2A44, 0x18223A, 0xE2E8F4, 0x26365A, 0x4C7BD9, 0xFFFFFF,
     0x34497A, 0x1B2745, 0xE2E8F4, 0x22304F, 0x7FA4F0},
    {"Nexos3", 0x303236, 0x26282B, 0xE4E4E4, 0x3A3D42, 0x9A9FA8, 0x111111,
     0x4A4E55, 0x2C2E32, 0xE4E4E4, 0x34373C, 0xC3C8D0},
    {"Nexos4", 0x3A3F2C, 0x2F3324, 0xEBEEDC, 0x464C35, 0xB5C55A, 0x1E2112,
     0x596044, 0x333826, 0xEBEEDC, 0x41462F, 0xCBDB73},
};

const TLook *FindLook(const QString &name)
{
    // Linear search; "Default" and any unknown name give nullptr.
    for (const TLook &look : kLooks) {
        if (name == QLatin1String(look.name))
            return &look;
    }
    return nullptr;
}

QString Css(QRgb rgb)
{
    // QColor::name gives the "#rrggbb" form that style sheets take.
    return QColor(rgb).name();
}

// Disabled text: halfway between the text and what it stands on, so it
// reads as greyed out on a light theme and on a dark one alike.
QRgb Faded(QRgb text, QRgb background)
{
    // Integer halves per channel, rounding down: text 0x000000 on 0xFFFFFF gives (0+255)/2 = 127
    // for each channel, i.e. 0x7F7F7F.
    const auto mid = [](int a, int b) { return (a + b) / 2; };
    return qRgb(mid(qRed(text), qRed(background)), mid(qGreen(text), qGreen(background)),
                mid(qBlue(text), qBlue(background)));
}

QRgb BarMiddle(const TLook &look)
{
    // A bar is a gradient with no single background, so the average of its two ends is what bar
    // text fades toward.
    return Faded(look.barTop, look.barBottom);
}

QPalette PaletteOf(const TLook &look)
{
    // setColor without a group sets every group, so the Disabled entries must come last or these
    // calls would overwrite them.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(look.window));
    palette.setColor(QPalette::WindowText, QColor(look.text));
    palette.setColor(QPalette::Base, QColor(look.base));
    palette.setColor(QPalette::AlternateBase, QColor(look.window));
    palette.setColor(QPalette::Text, QColor(look.text));
    palette.setColor(QPalette::Button, QColor(look.button));
    palette.setColor(QPalette::ButtonText, QColor(look.text));
    palette.setColor(QPalette::Highlight, QColor(look.highlight));
    palette.setColor(QPalette::HighlightedText, QColor(look.highlightText));
    // Tooltips take the menu background so popups match.
    palette.setColor(QPalette::ToolTipBase, QColor(look.menu));
    palette.setColor(QPalette::ToolTipText, QColor(look.text));
    palette.setColor(QPalette::PlaceholderText, QColor(look.checkedText));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(Faded(look.text, look.base)));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(Faded(look.text, look.window)));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(Faded(look.text, look.button)));
    return palette;
}

QString ChromeSheet(const TLook &look)
{
    // This whole gradient expression becomes %1 and stands wherever a bar background goes.
    const QString bar = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                            .arg(Css(look.barTop), Css(look.barBottom));
    // Every rule that colours text has its disabled twin after it: a colour
    // set for an item holds in every state unless a state says otherwise.
    return QStringLiteral(
               "QMenuBar { background: %1; color: %3; }"
               " QMenuBar::item:selected { background: %4; color: %5; }"
               " QMenuBar::item:disabled { color: %7; }"
               " QToolBar { background: %1; border: none; spacing: 2px; }"
               " QToolBar QToolButton { color: %3; }"
               " QToolBar QToolButton:disabled { color: %7; }"
               " QMenu { background: %2; color: %3; border: 1px solid %6; }"
               " QMenu::item:selected { background: %4; color: %5; }"
               " QMenu::item:disabled { color: %8; }"
               " QMenu::separator { height: 1px; background: %6; margin: 2px 4px; }"
               " QStatusBar { background: %1; color: %3; }"
               " QStatusBar QLabel { color: %3; }"
               " QStatusBar QLabel:disabled { color: %7; }")
        .arg(bar, Css(look.menu), Css(look.barText), Css(look.highlight), Css(look.highlightText),
             Css(look.checkedText), Css(Faded(look.barText, BarMiddle(look))), Css(Faded(look.text, look.menu)));
}

} // namespace

TThemeEngine::TThemeEngine(QMainWindow &window)
    : m_window(window), m_desktopStyle(QApplication::style() ? QApplication::style()->name() : QString())
{
}

void TThemeEngine::SetTheme(const QString &name)
{
    // An unknown name is stored as "Default" so that Theme() reports what is actually shown.
    m_theme = FindLook(name) ? name : QStringLiteral("Default");
    Apply();
}

void TThemeEngine::SetVisualStyles(bool on)
{
    m_visualStyles = on;
    Apply();
}

TThemeColours TThemeEngine::Colours() const
{
    // A table theme gives its accent and bar-bottom colours; "Default" reads the application
    // palette as it is at the moment of the call.
    if (const TLook *look = FindLook(m_theme))
        return {QColor(look->checkedText), QColor(look->barBottom)};
    const QPalette palette = QApplication::palette();
    return {palette.color(QPalette::Highlight), palette.color(QPalette::Window)};
}

void TThemeEngine::Apply()
{
    const TLook *look = FindLook(m_theme);
    const QString styleName = look ? QStringLiteral("Fusion") : m_desktopStyle;
    // A case-insensitive match skips recreating a style that is already active; if QStyleFactory
    // cannot create the style, the current one stays.
    if (!styleName.isEmpty() && QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0) {
        if (QStyle *style = QStyleFactory::create(styleName))
            QApplication::setStyle(style);
    }
    // With the visual styles the widgets keep the desktop's colours; the
    // theme's are then only on the chrome.
    QApplication::setPalette(look && !m_visualStyles ? PaletteOf(*look) : QApplication::style()->standardPalette());
    // The sheet is replaced whole, so under "Default" only the splitter rule remains.
    m_window.setStyleSheet((look ? ChromeSheet(*look) : QString()) + m_splitterSheet);
}

void TThemeEngine::UpdateSplitterColors()
{
    // The colour is fixed when this is called; a later SetTheme reuses the stored rule, so this
    // has to run again to follow the new theme.
    m_splitterSheet = QStringLiteral(" QMainWindow::separator { background: %1; width: 4px; height: 4px; }")
                          .arg(Colours().checkedText.name());
    Apply();
}
