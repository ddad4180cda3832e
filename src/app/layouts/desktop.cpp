/*
 * Runs the main window's desktop: named layouts, command keys, themes, menu animation and window
 * transparency, each reached through handlers that BindCommands puts on the command registry.
 * LoadStoredState applies the stored keys and the last layout, and SaveStoredState writes both
 * back to m_store. A layout packs the window's saved state and the registry's item arrangement
 * into one byte array, stored under a name; kLastLayout is the one the program keeps by itself.
 * Theme, animation and transparency choices go both to m_services settings and to the matching
 * commands' check marks, so the settings and the menus agree. Every dialog shown goes through the
 * shared table that Dialogs() returns.
 */
#include "app/layouts/desktop.h"

#include "platform/widgets/messagebox.h"
#include "app/layouts/customizer.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QToolBar>
#include <QWidgetAction>

namespace {

// Name under which the current layout is saved by SaveStoredState and loaded by LoadStoredState;
// DeleteLayout and the menu hook refuse to delete it.
const QString kLastLayout = QStringLiteral("LastLayout");
// Layout the box is set to show after a deletion; if no layout has this name, the box shows no
// selection.
const QString kDefaultLayout = QStringLiteral("default");
// Passed to both saveState and restoreState; restoreState refuses a state that was saved with
// another number.
constexpr int kStateVersion = 1;
// A layout is the window's toolbar and panel state and the arrangement of
// the menu and toolbar items. Layouts kept before there was an arrangement
// are the window state alone (which starts with Qt's own marker, 0xff).
constexpr quint32 kLayoutMagic = 0x4B584C31;  // "KXL1"

// Writes the magic, then the window state and the arrangement bytes as two length-prefixed byte
// arrays. The stream version is fixed, so UnpackLayout reads the same encoding whatever Qt version
// runs.
QByteArray PackLayout(const QByteArray &windowState, const TItemArrangement &items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kLayoutMagic << windowState << items.ToBytes();
    return bytes;
}

// The two halves of a stored layout once it has been read back.
struct TUnpackedLayout
{
    QByteArray windowState;
    TItemArrangement items;
};

// Bytes without the magic are returned whole as the window state, with an empty arrangement. Bytes
// with the magic give nullopt when the stream runs short or the arrangement does not parse, and
// LoadLayout then changes nothing.
std::optional<TUnpackedLayout> UnpackLayout(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    in >> magic;
    // Bytes too short to hold the magic leave it at 0, so they are taken as the older form as
    // well.
    if (magic != kLayoutMagic)
        return TUnpackedLayout{bytes, {}};
    TUnpackedLayout layout;
    QByteArray items;
    in >> layout.windowState >> items;
    const std::optional<TItemArrangement> arrangement = TItemArrangement::FromBytes(items);
    if (in.status() != QDataStream::Ok || !arrangement)
        return std::nullopt;
    layout.items = *arrangement;
    return layout;
}

// A style number is an index into this table: 0 none, 1 system default, 2 random, 3 unfold, 4
// slide, 5 fade; SetMenuAnimation switches on it.
const char *const kAnimationItems[] = {"MenuAnimation_none",   "MenuAnimation_systemdefault", "MenuAnimation_random",
                                       "MenuAnimation_unfold", "MenuAnimation_slide",         "MenuAnimation_fade"};

// Linear search of kThemeItems by item id; it returns nullptr for any other id, and ThemeClick
// then does nothing.
const TThemeItem *ThemeOfItem(const QString &item)
{
    for (const TThemeItem &theme : kThemeItems) {
        if (item == QLatin1String(theme.item))
            return &theme;
    }
    return nullptr;
}

void Box(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    PlainMessageBox(parent, icon, text);
}

} // namespace

// Built on first use and returned by non-const reference, so its entries can be replaced; each
// dialog in this file is reached only through it.
TDesktop::Messages &TDesktop::Dialogs()
{
    static Messages messages{
        [](QWidget *parent, const QString &caption, const QString &prompt, const QString &text) {
            bool ok = false;
            const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
            // Cancel gives nullopt, which keeps cancelling apart from accepting an empty text.
            return ok ? std::optional<QString>(answer) : std::nullopt;
        },
        [](QWidget *parent, const QString &text) {
            // True only for Yes; any other answer counts as No.
            return PlainMessageBox(parent, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        [](QWidget *parent, const QString &text) { Box(parent, QMessageBox::Information, text); },
        [](QWidget *parent, const QString &text) { Box(parent, QMessageBox::Critical, text); },
        [](Tdlg_customizer &customizer) { customizer.exec(); },
    };
    return messages;
}

// Qt's menu animate and fade switches are recorded as they stand at construction; style 1 in
// SetMenuAnimation puts these values back.
TDesktop::TDesktop(QMainWindow &window, TCommandRegistry &registry, IMainServices &services,
                   std::function<void()> tabLayout, QObject *parent)
    : QObject(parent),
      m_window(window),
      m_registry(registry),
      m_services(services),
      m_tabLayout(std::move(tabLayout)),
      m_themes(window),
      m_defaultAnimate(QApplication::isEffectEnabled(Qt::UI_AnimateMenu)),
      m_defaultFade(QApplication::isEffectEnabled(Qt::UI_FadeMenu))
{
}

TDesktop::~TDesktop() = default;

QComboBox *TDesktop::LayoutBox() const
{
    return m_layouts;
}

void TDesktop::BindCommands()
{
    TCommandRegistry &r = m_registry;
    // The registry calls this factory whenever it builds the tLayouts item. Each new box replaces
    // m_layouts, which SelectLayout, SaveLayoutAs and DeleteLayout read.
    r.SetWidgetFactory(QStringLiteral("tLayouts"), [this](QWidget *parent) {
        auto *box = new QComboBox(parent);
        box->setFixedWidth(110);
        box->setEditable(false);
        box->setToolTip(QStringLiteral("Desktop Layout"));
        m_layouts = box;
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            // The chosen index is kept in the box's "tag" property, and the layout with that name
            // is loaded at once; an index outside the list loads nothing.
            m_registry.Guarded(QStringLiteral("tLayoutsItemClick"), [this, box, index] {
                box->setProperty("tag", index);
                if (index >= 0 && index < box->count())
                    LoadLayout(box->itemText(index));
            });
        });
        return box;
    });
    r.Command(QStringLiteral("btn_layout_save")).SetHandler([this] { SaveLayoutAs(); });
    r.Command(QStringLiteral("btn_layout_delete")).SetHandler([this] { DeleteLayout(); });
    // Runs each time the layout menu opens: deleting is enabled only for a named layout other than
    // kLastLayout, the same test DeleteLayout makes.
    r.Menu(QStringLiteral("btnLayout")).popupHooks.push_back([this](QMenu &) {
        const QString name = m_layouts ? m_layouts->currentText() : QString();
        m_registry.Command(QStringLiteral("btn_layout_delete")).SetEnabled(!name.isEmpty() && name != kLastLayout);
    });
    r.Command(QStringLiteral("SpTBXItem1")).SetHandler([this] { ShowCustomizer(); });

    // The update reads the stored setting, so a check mark always shows the setting and not just
    // the last click.
    for (const TThemeItem &theme : kThemeItems) {
        const QString item = QLatin1String(theme.item);
        r.Command(item)
            .SetHandler([this, item] { ThemeClick(item); })
            .SetUpdate([this, item](TCommand &command) { command.SetChecked(m_services.SettingChecked(item)); });
    }
    r.Command(QStringLiteral("ThemeStyle"))
        .SetHandler([this] { ThemeStyleClick(); })
        .SetUpdate([this](TCommand &command) { command.SetChecked(m_services.SettingChecked(QStringLiteral("ThemeStyle"))); });
    // The loop index is the style number that reaches SetMenuAnimation.
    for (int style = 0; style < int(std::size(kAnimationItems)); ++style) {
        const QString item = QLatin1String(kAnimationItems[style]);
        r.Command(item)
            .SetHandler([this, style] { SetMenuAnimation(style); })
            .SetUpdate([this, item](TCommand &command) { command.SetChecked(m_services.SettingChecked(item)); });
    }
    r.Command(QStringLiteral("TransparentMode"))
        .SetHandler([this] { TransparentModeClick(); })
        .SetUpdate([this](TCommand &command) { command.SetChecked(m_transparent); });
    // The transparency value box is added to, or refreshed in, this menu each time it opens.
    r.Menu(QStringLiteral("MenuItemViewTransparency")).popupHooks.push_back([this](QMenu &menu) {
        FillTransparencyMenu(menu);
    });
}

// ---------------------------------------------------------------- start and close

QString TDesktop::LoadStoredState()
{
    // Keys are kept in portable text, as SaveStoredState writes them; ids of commands the registry
    // no longer has are skipped.
    for (auto [id, text] : m_store.Shortcuts().asKeyValueRange()) {
        if (m_registry.Find(id))
            m_registry.SetShortcut(id, QKeySequence::fromString(text, QKeySequence::PortableText));
    }
    // Keys reach the actions first, then the last layout is loaded; the store's read error is
    // returned, empty when there was none.
    aSetShortcut();
    LoadLayout(kLastLayout);
    return m_store.ReadError();
}

QString TDesktop::SaveStoredState()
{
    // Saved as the user's change once a key or the customizer's layout differed; otherwise saved
    // as automatic.
    const TLayoutStore::Change change = m_changedByUser ? TLayoutStore::Change::ByUser
                                                        : TLayoutStore::Change::Automatic;
    QStringList errors;
    const QString layout = m_store.SaveLayout(kLastLayout, CurrentLayout(), change);
    if (!layout.isEmpty())
        errors << layout;
    QHash<QString, QString> keys;
    // Only keys that differ from their default are stored, so commands the user never touched
    // follow any later default.
    for (TCommand *command : CustomizableCommands()) {
        if (command->Shortcut() != command->DefaultShortcut())
            keys.insert(command->Id(), command->Shortcut().toString(QKeySequence::PortableText));
    }
    const QString shortcuts = m_store.SaveShortcuts(keys, change);
    // When both saves fail with the same text, it is reported once; errors are joined by newlines,
    // and the result is empty when both succeed.
    if (!shortcuts.isEmpty() && !errors.contains(shortcuts))
        errors << shortcuts;
    return errors.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- layouts

void TDesktop::SelectLayout(const QString &name)
{
    // Nothing to refill until the factory has built the box.
    if (!m_layouts)
        return;
    // Blocks the box's signals while it is refilled; -1 from findText leaves no entry selected.
    const QSignalBlocker blocker(m_layouts);
    m_layouts->clear();
    m_layouts->addItems(m_store.LayoutNames());
    // Only shown as chosen: the layout itself is not loaded.
    m_layouts->setCurrentIndex(m_layouts->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QByteArray TDesktop::CurrentLayout() const
{
    return PackLayout(m_window.saveState(kStateVersion), m_registry.Arrangement());
}

// False when no layout has that name, when it does not unpack, or when restoreState refuses it.
// The arrangement is applied before restoreState runs, so it stays applied even when restoreState
// fails.
bool TDesktop::LoadLayout(const QString &name)
{
    const std::optional<QByteArray> stored = m_store.Layout(name);
    if (!stored)
        return false;
    const std::optional<TUnpackedLayout> layout = UnpackLayout(*stored);
    if (!layout)
        return false;
    m_registry.SetArrangement(layout->items);
    return m_window.restoreState(layout->windowState, kStateVersion);
}

void TDesktop::SaveLayoutAs()
{
    // The box's current name is offered; on Cancel or an empty name nothing is saved.
    const std::optional<QString> name =
        Dialogs().input(&m_window, QStringLiteral("Save Layout"), QStringLiteral("Save current desktop layout as:"),
                        m_layouts ? m_layouts->currentText() : QString());
    if (!name || name->isEmpty())
        return;
    const QString error = m_store.SaveLayout(*name, CurrentLayout());
    if (!error.isEmpty()) {
        Dialogs().error(&m_window, error);
        return;
    }
    // Rebuilds the list so the new name shows and is selected.
    SelectLayout(*name);
}

void TDesktop::DeleteLayout()
{
    const QString name = m_layouts ? m_layouts->currentText() : QString();
    // The layout the program keeps by itself stays.
    if (name.isEmpty() || name == kLastLayout)
        return;
    if (!Dialogs().warningYesNo(&m_window, QStringLiteral("You are about to delete the layout \"%1\", continue?").arg(name)))
        return;
    // A failed delete is reported, but the list is still rebuilt and set to kDefaultLayout.
    const QString error = m_store.DeleteLayout(name);
    if (!error.isEmpty())
        Dialogs().error(&m_window, error);
    SelectLayout(kDefaultLayout);
}

// ---------------------------------------------------------------- keys

QList<TCommand *> TDesktop::CustomizableCommands() const
{
    // Every command, those of items that start hidden included: a key is
    // one more way to reach them.
    return m_registry.Commands();
}

// Returns the id of the command that already holds the key, and then assigns nothing; otherwise
// returns empty, also for an unknown id, which changes nothing. An empty key clears the command's
// key and is never refused.
QString TDesktop::AssignShortcut(const QString &id, const QKeySequence &key)
{
    if (!m_registry.Find(id))
        return {};
    // Qt runs neither command of a key two share, so none may.
    if (!key.isEmpty()) {
        for (TCommand *command : m_registry.Commands()) {
            if (command->Id() != id && command->Shortcut() == key)
                return command->Id();
        }
    }
    // Giving a command the key it already has does not count as a user change.
    if (m_registry.Find(id)->Shortcut() != key)
        m_changedByUser = true;
    m_registry.SetShortcut(id, key);
    return {};
}

void TDesktop::aSetShortcut()
{
    m_registry.ApplyShortcuts();
    // Items of other commands that do what a customizable one does show its
    // key too; on their own menu only, so the key stays unambiguous.
    const std::pair<const char *, const char *> twins[] = {{"aFTP", "btn_tools_ftp"},
                                                           {"aListProjectFiles", "btnProjectFiles"}};
    // Each source's key is copied to its twin's action; when the source has no key, the twin's key
    // is cleared as well. A pair is skipped if either command is missing.
    for (const auto &[source, twin] : twins) {
        const TCommand *command = m_registry.Find(QLatin1String(source));
        TCommand *other = m_registry.Find(QLatin1String(twin));
        if (!command || !other)
            continue;
        other->Action()->setShortcutContext(Qt::WidgetShortcut);
        other->Action()->setShortcut(command->Action()->shortcut());
    }
}

void TDesktop::ShowCustomizer()
{
    // A snapshot taken before the dialog shows whether the user changed the layout or arrangement
    // in it; key changes are marked in AssignShortcut instead.
    const QByteArray before = CurrentLayout();
    // Only the main window's direct toolbar children are offered.
    Tdlg_customizer customizer(*this, m_registry, m_window.findChildren<QToolBar *>(Qt::FindDirectChildrenOnly),
                               &m_window);
    Dialogs().customizer(customizer);
    if (CurrentLayout() != before)
        m_changedByUser = true;
    CustomizerClosed();
}

void TDesktop::CustomizerClosed()
{
    // Reapplies the keys, twins included, before saving.
    aSetShortcut();
    // Kept now, not only at close: a crash loses no key.
    const QString error = SaveStoredState();
    if (!error.isEmpty())
        Dialogs().error(&m_window, error);
}

// ---------------------------------------------------------------- themes

QString TDesktop::CheckedTheme() const
{
    // The first theme whose setting is checked, in table order; empty when none is.
    for (const TThemeItem &theme : kThemeItems) {
        if (m_services.SettingChecked(QLatin1String(theme.item)))
            return QLatin1String(theme.item);
    }
    return {};
}

// Every other theme's setting and check are cleared, so only one stays on.
void TDesktop::CheckTheme(const QString &item)
{
    for (const TThemeItem &theme : kThemeItems) {
        const bool mine = item == QLatin1String(theme.item);
        m_services.SetSetting(QLatin1String(theme.item), mine);
        m_registry.Command(QLatin1String(theme.item)).SetChecked(mine);
    }
}

void TDesktop::SelectTheme(const QString &name, bool store)
{
    if (store)
        m_services.SetSetting(QStringLiteral("ThemeLayout"), name);
    m_themes.SetTheme(name);
}

void TDesktop::UpdateSplitterColors()
{
    m_themes.UpdateSplitterColors();
}

void TDesktop::actThemeStyle()
{
    m_themes.SetVisualStyles(m_services.SettingChecked(QStringLiteral("ThemeStyle")));
}

// With byUser false, the theme name is not stored under "ThemeLayout".
void TDesktop::ThemeClick(const QString &item, bool byUser)
{
    const TThemeItem *theme = ThemeOfItem(item);
    if (!theme)
        return;
    const QString name = QLatin1String(theme->name);
    CheckTheme(item);
    if (name == QLatin1String("Default")) {
        SelectTheme(name, byUser);
        // The desktop's own look goes with its own drawing.
        m_services.SetSetting(QStringLiteral("ThemeStyle"), true);
        m_registry.Command(QStringLiteral("ThemeStyle")).SetChecked(true);
        m_themes.SetVisualStyles(true);
        UpdateSplitterColors();
        m_tabLayout();
        return;
    }
    const bool splitterFirst = name == QLatin1String("Xito") || name.startsWith(QLatin1String("Nexos"));
    // Aluminum leaves the visual style as it is; each other theme takes it from the "ThemeStyle"
    // setting.
    if (name != QLatin1String("Aluminum"))
        actThemeStyle();
    if (splitterFirst) {
        // These four leave the tab bar's look as it was.
        SelectTheme(name, byUser);
        UpdateSplitterColors();
        return;
    }
    SelectTheme(name, byUser);
    UpdateSplitterColors();
    m_tabLayout();
}

void TDesktop::ThemeStyleClick()
{
    // The check has already toggled by now; with "Theme0" checked it is forced back on.
    // actSetTheme then reapplies the checked theme without storing its name.
    bool on = m_registry.Command(QStringLiteral("ThemeStyle")).IsChecked();
    if (m_services.SettingChecked(QStringLiteral("Theme0")))
        on = true;  // "None" is drawn by the desktop itself
    m_services.SetSetting(QStringLiteral("ThemeStyle"), on);
    m_registry.Command(QStringLiteral("ThemeStyle")).SetChecked(on);
    m_themes.SetVisualStyles(on);
    actSetTheme();
}

void TDesktop::actSetTheme()
{
    actThemeStyle();
    const QString item = CheckedTheme();
    if (!item.isEmpty())
        ThemeClick(item, false);
    m_tabLayout();
}

// ---------------------------------------------------------------- menu animation

void TDesktop::SetMenuAnimation(int style)
{
    // A style outside the table changes nothing.
    if (style < 0 || style >= int(std::size(kAnimationItems)))
        return;
    m_animation = style;
    // Only the chosen style's setting and check stay on.
    for (int i = 0; i < int(std::size(kAnimationItems)); ++i) {
        m_services.SetSetting(QLatin1String(kAnimationItems[i]), i == style);
        m_registry.Command(QLatin1String(kAnimationItems[i])).SetChecked(i == style);
    }
    bool animate = false;
    bool fade = false;
    switch (style) {
    case 1:
        animate = m_defaultAnimate;
        fade = m_defaultFade;
        break;
    case 2:
        (QRandomGenerator::global()->bounded(2) ? animate : fade) = true;
        break;
    case 3:
    case 4:
        animate = true;
        break;
    case 5:
        fade = true;
        break;
    default:
        break;
    }
    // Qt draws no effect at all while its general switch is off.
    if (animate || fade)
        QApplication::setEffectEnabled(Qt::UI_General, true);
    // Both switches are always set, so style 0 turns both off; the general switch is left on.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animate);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, fade);
}

void TDesktop::ApplyMenuAnimation()
{
    // Applies the first checked style; with none checked, Qt's effects stay as they are.
    for (int style = 0; style < int(std::size(kAnimationItems)); ++style) {
        if (m_services.SettingChecked(QLatin1String(kAnimationItems[style]))) {
            SetMenuAnimation(style);
            return;
        }
    }
}

// ---------------------------------------------------------------- transparency

QStringList TDesktop::TransparencyValues()
{
    QStringList values;
    // 206 entries from 255 down to 50, so index i holds 255 - i; FillTransparencyMenu relies on
    // this when it selects an entry.
    for (int value = 255; value >= 50; --value)
        values << QString::number(value);
    return values;
}

void TDesktop::FillTransparencyMenu(QMenu &menu)
{
    // A new box is built when there is none or when it sits in another menu's window; otherwise
    // the existing one is refilled.
    if (!m_transparency || m_transparency->window() != menu.window()) {
        auto *holder = new QWidget(&menu);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(24, 2, 4, 2);
        layout->addWidget(new QLabel(QStringLiteral("Transparent Value (defualt = 255)"), holder));
        auto *box = new QComboBox(holder);
        box->setObjectName(QStringLiteral("TransparentValue"));
        box->setEditable(false);
        layout->addWidget(box);
        auto *action = new QWidgetAction(&menu);
        action->setDefaultWidget(holder);
        menu.addAction(action);
        m_transparency = box;
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            TransparentValueChange(box->itemText(index).toInt());
        });
    }
    const QSignalBlocker blocker(m_transparency);
    m_transparency->clear();
    m_transparency->addItems(TransparencyValues());
    // For example, m_blend 200 selects index 55, the entry "200".
    m_transparency->setCurrentIndex(255 - m_blend);
    // A value can be picked only while transparent mode is on.
    m_transparency->setEnabled(m_transparent);
}

void TDesktop::TransparentModeClick()
{
    // Turning on applies the kept blend; turning off resets it to 255, so the next switch-on
    // starts fully opaque.
    if (!m_transparent) {
        Dialogs().information(&m_window, QStringLiteral("The transparent mode will be turned OFF on next restart."));
        m_transparent = true;
        // Opacity is blend / 255, so 128 gives about 0.5.
        m_window.setWindowOpacity(m_blend / 255.0);
    } else {
        m_transparent = false;
        m_blend = 255;
        m_window.setWindowOpacity(1.0);
        Dialogs().information(&m_window, QStringLiteral("Transparent mode: OFF"));
    }
    m_registry.Command(QStringLiteral("TransparentMode")).SetChecked(m_transparent);
    if (m_transparency)
        m_transparency->setEnabled(m_transparent);
}

void TDesktop::TransparentValueChange(int value)
{
    // Ignored while the mode is off or when the value lies outside the list's 50 to 255.
    if (!m_transparent || value < 50 || value > 255)
        return;
    m_blend = value;
    m_window.setWindowOpacity(m_blend / 255.0);
}
