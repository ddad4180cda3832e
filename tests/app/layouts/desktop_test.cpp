/*
 * Drives the main window end to end: named toolbar layouts and the file that stores them, keyboard
 * shortcuts set in the customizer, items shown, hidden and moved between toolbars, themes, menu
 * animation and window transparency. The DesktopTest fixture points XDG_CONFIG_HOME and
 * XDG_RUNTIME_DIR at temporary folders, replaces every message box with a recorder and starts a
 * TMainForm whose command registry it keeps. Restart closes and rebuilds the form, so that what
 * survives a new run can be checked. Commands run through registry->Trigger by object name, and
 * the customizer is driven from inside the inCustomizer callback while it is open.
 */
#include "common/qtapplication.h"

#include "app/layouts/customizer.h"
#include "app/layouts/desktop.h"
#include "app/layouts/layoutstore.h"
#include "app/layouts/themes.h"
#include "app/ui/mainform.h"
#include "app/ui/shellchrome.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

const auto *const kApp = kxtest::AddQtApplication();

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        TMainForm::Timings() = {300, 100, 20};
        TDesktop::Messages &m = TDesktop::Dialogs();
        // Records caption, prompt and default text joined by " | ", and returns whatever
        // inputAnswer holds at that moment, so a test sets the answer before it triggers a
        // command.
        m.input = [this](QWidget *, const QString &caption, const QString &prompt, const QString &text) {
            messages << "input: " + caption + " | " + prompt + " | " + text;
            return inputAnswer;
        };
        // Always answers yes, so a delete that asks for confirmation goes ahead.
        m.warningYesNo = [this](QWidget *, const QString &text) {
            messages << "warning: " + text;
            return true;
        };
        m.information = [this](QWidget *, const QString &text) { messages << "information: " + text; };
        m.error = [this](QWidget *, const QString &text) { messages << "error: " + text; };
        // Runs the test's own steps while the customizer is open; with no callback set, the dialog
        // is simply closed again.
        m.customizer = [this](Tdlg_customizer &customizer) {
            if (inCustomizer)
                inCustomizer(customizer);
        };
        // Each test starts with a form that is already running.
        Start();
    }

    void TearDown() override
    {
        // Closing before destroying runs the form's close path, which writes the arrangement that
        // comes back at the next start.
        form->close();
        form.reset();
    }

    void Start()
    {
        form = std::make_unique<TMainForm>(nullptr, QStringList());
        form->show();
        // StartupDone must succeed before the registry pointer is taken from the form.
        ASSERT_TRUE(form->StartupDone());
        // The registry belongs to the form; after a reset the pointer dangles until Start sets it
        // again.
        registry = &form->Commands();
    }

    void Restart()
    {
        form->close();
        form.reset();
        Start();
    }

    QToolBar *Toolbar(const char *id) const { return form->Chrome().Toolbar(QLatin1String(id)); }
    // isVisibleTo(form) ignores whether the window itself is on screen and checks only the
    // toolbar's own state within the form.
    bool Shown(const char *toolbar) const { return Toolbar(toolbar)->isVisibleTo(form.get()); }
    QComboBox *Layouts() const { return form->Desktop().LayoutBox(); }
    void Choose(const QString &layout)
    {
        const int index = Layouts()->findText(layout);
        ASSERT_GE(index, 0) << layout.toStdString();
        Layouts()->setCurrentIndex(index);
        // setCurrentIndex alone never emits activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to reach the code that applies a layout.
        emit Layouts()->activated(index);
    }
    QStringList Items(const QComboBox *box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    void DropDown(const char *menu)
    {
        // Every copy of the menu gets the show and hide signals, which is when its items refresh
        // their enabled and checked state; the tests read IsEnabled and IsChecked only after this.
        for (QMenu *built : registry->BuiltMenus(QLatin1String(menu))) {
            emit built->aboutToShow();
            emit built->aboutToHide();
        }
    }

    QTemporaryDir home, runtime;
    std::unique_ptr<TMainForm> form;
    TCommandRegistry *registry = nullptr;
    QStringList messages;
    std::optional<QString> inputAnswer;
    // Empty unless a test sets it, in which case the customizer hook does nothing.
    std::function<void(Tdlg_customizer &)> inCustomizer;
};

// ---------------------------------------------------------------- layouts

TEST_F(DesktopTest, ALayoutBringsItsToolbarsBackAlsoAfterARestart)
{
    ASSERT_TRUE(Shown("ToolbarHTML"));
    inputAnswer = QStringLiteral("work");
    ASSERT_TRUE(registry->Trigger(QStringLiteral("btn_layout_save")));
    // The prompt proposes an empty name, since no layout is chosen yet.
    EXPECT_EQ(messages.last(), QStringLiteral("input: Save Layout | Save current desktop layout as: | "));
    EXPECT_EQ(Layouts()->currentText(), QStringLiteral("work"));

    Toolbar("ToolbarHTML")->hide();
    Choose(QStringLiteral("work"));
    // Choosing the saved layout brings back the toolbar that was hidden after saving.
    EXPECT_TRUE(Shown("ToolbarHTML"));

    // The arrangement at close comes back at the next start; "work" stays.
    Toolbar("ToolbarHTML")->hide();
    Restart();
    // The toolbar hidden at close stays hidden, because the close-time arrangement takes
    // precedence at start.
    EXPECT_FALSE(Shown("ToolbarHTML"));
    // LastLayout is the arrangement saved at close, listed after the user's layouts.
    EXPECT_EQ(Items(Layouts()), QStringList({"work", "LastLayout"}));
    EXPECT_EQ(Layouts()->currentIndex(), -1);  // no "default" layout yet
    Choose(QStringLiteral("work"));
    EXPECT_TRUE(Shown("ToolbarHTML"));
}

TEST_F(DesktopTest, SavingAndDeletingLayouts)
{
    // An empty name saves nothing; a name given again replaces its layout.
    inputAnswer = QString();
    registry->Trigger(QStringLiteral("btn_layout_save"));
    // An empty answer saves nothing and leaves the list empty.
    EXPECT_EQ(Layouts()->count(), 0);
    inputAnswer = QStringLiteral("default");
    registry->Trigger(QStringLiteral("btn_layout_save"));
    inputAnswer = QStringLiteral("work");
    registry->Trigger(QStringLiteral("btn_layout_save"));
    Toolbar("ToolbarWin")->show();
    // Saving again under "work" replaces that layout, now with ToolbarWin shown, instead of adding
    // a second entry.
    registry->Trigger(QStringLiteral("btn_layout_save"));
    EXPECT_EQ(Items(Layouts()), QStringList({"default", "work"}));
    EXPECT_EQ(Layouts()->currentText(), QStringLiteral("work"));
    Choose(QStringLiteral("default"));
    // "default" was saved while ToolbarWin was hidden, so choosing it hides the toolbar again.
    EXPECT_FALSE(Shown("ToolbarWin"));
    Choose(QStringLiteral("work"));
    EXPECT_TRUE(Shown("ToolbarWin"));

    // "Delete Layout" only for a chosen layout that is not the program's own.
    TCommand &remove = registry->Command(QStringLiteral("btn_layout_delete"));
    DropDown("btnLayout");
    EXPECT_TRUE(remove.IsEnabled());
    // Writes LastLayout, so that it exists and can be selected.
    form->Desktop().SaveStoredState();
    form->Desktop().SelectLayout(QStringLiteral("LastLayout"));
    DropDown("btnLayout");
    // The program's own LastLayout cannot be deleted.
    EXPECT_FALSE(remove.IsEnabled());
    form->Desktop().SelectLayout(QStringLiteral("none of them"));
    DropDown("btnLayout");
    // A name that matches no layout also disables the command.
    EXPECT_FALSE(remove.IsEnabled());

    form->Desktop().SelectLayout(QStringLiteral("work"));
    DropDown("btnLayout");
    ASSERT_TRUE(registry->Trigger(QStringLiteral("btn_layout_delete")));
    // Confirmation goes through the warning hook, which answers yes.
    EXPECT_EQ(messages.last(), QStringLiteral("warning: You are about to delete the layout \"work\", continue?"));
    EXPECT_EQ(Items(Layouts()), QStringList({"default", "LastLayout"}));
    // After the delete the first remaining layout becomes current.
    EXPECT_EQ(Layouts()->currentText(), QStringLiteral("default"));
}

// A layouts-and-keys file that cannot be read is said at start and kept as
// it is through the run and its close; the user's first change keeps a
// ".bak" copy of it before the file is written again.
TEST_F(DesktopTest, AnUnreadableLayoutFileIsReportedAtStartAndKept)
{
    inputAnswer = QStringLiteral("work");
    ASSERT_TRUE(registry->Trigger(QStringLiteral("btn_layout_save")));
    const QString path = form->Desktop().Store().FileName();
    // Closing writes the store, and the reset releases it before the file is damaged.
    form->close();
    form.reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("garbage that is no entry\n");
    file.close();
    // The damaged bytes are read back, so they can later be compared with both the file and its
    // backup.
    const QByteArray damaged = [&] { file.open(QIODevice::ReadOnly); return file.readAll(); }();
    file.close();

    Start();
    ASSERT_FALSE(form->StartupErrors().isEmpty());
    // The startup error names the file, so the user can find it.
    EXPECT_TRUE(form->StartupErrors().join("\n").contains(path)) << form->StartupErrors().join("\n").toStdString();
    Toolbar("ToolbarHTML")->hide();
    Restart();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Closing after a toolbar change must not overwrite the file that could not be read.
    EXPECT_EQ(file.readAll(), damaged);
    file.close();
    // No backup is made until the user changes something stored in the file.
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

    inputAnswer = QStringLiteral("mine");
    ASSERT_TRUE(registry->Trigger(QStringLiteral("btn_layout_save")));
    const QByteArray backup = [&] { QFile bak(path + ".bak"); bak.open(QIODevice::ReadOnly); return bak.readAll(); }();
    // The first save keeps the damaged bytes as a .bak copy before writing the file again.
    EXPECT_EQ(backup, damaged);
    // Only the new layout is listed: "work" was in the unreadable file and is not brought back.
    EXPECT_EQ(Items(Layouts()), QStringList({"mine"}));
}

// A layout's name is the user's text: slashes and backslashes open no groups
// in the store, and every name keeps its own layout.
TEST(LayoutStore, NamesAreKeysOfTheirOwn)
{
    QTemporaryDir folder;
    TLayoutStore store(folder.filePath(QStringLiteral("layouts.conf")));
    // Slash, backslash, space with a literal "%2F", and a non-ASCII letter: each name must be kept
    // as a key of its own.
    const QStringList names = {"a/b", "c\\d", "a", "e f%2F", "ü"};
    for (const QString &name : names)
        EXPECT_TRUE(store.SaveLayout(name, name.toUtf8()).isEmpty()) << name.toStdString();
    // An empty name is refused with a message.
    EXPECT_TRUE(store.SaveLayout(QString(), "x").size() > 0);
    // Names come back in the order in which they were saved.
    EXPECT_EQ(store.LayoutNames(), names);
    for (const QString &name : names)
        EXPECT_EQ(store.Layout(name).value_or("missing"), name.toUtf8()) << name.toStdString();
    QSettings raw(store.FileName(), QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("Toolbars/Layouts"));
    // Read through plain QSettings, the names open no subgroups, and there is exactly one key per
    // name, so '/' is not taken as QSettings' group separator.
    EXPECT_TRUE(raw.childGroups().isEmpty());
    EXPECT_EQ(raw.childKeys().size(), names.size());
    raw.endGroup();
    EXPECT_TRUE(store.DeleteLayout(QStringLiteral("a/b")).isEmpty());
    EXPECT_FALSE(store.Layout(QStringLiteral("a/b")));
    // Deleting "a/b" leaves "a", which shares its first letters, in place.
    EXPECT_TRUE(store.Layout(QStringLiteral("a")));
}

// ---------------------------------------------------------------- keys

TEST_F(DesktopTest, OneKeyOneCommandAndAChangedKeyShowsInItsItems)
{
    // Each default key belongs to one command only, with no conflicts listed.
    EXPECT_TRUE(registry->ShortcutConflicts().isEmpty()) << registry->ShortcutConflicts().join(", ").toStdString();
    EXPECT_EQ(registry->Command(QStringLiteral("aDebug")).Shortcut(), QKeySequence(QStringLiteral("F9")));
    EXPECT_EQ(registry->Command(QStringLiteral("aDebugParameters")).Shortcut(), QKeySequence(QStringLiteral("Shift+F9")));
    EXPECT_TRUE(registry->Command(QStringLiteral("aPageDebug")).Shortcut().isEmpty());
    EXPECT_TRUE(registry->Command(QStringLiteral("aDockPHPManual")).Shortcut().isEmpty());

    const QKeySequence key(QStringLiteral("Ctrl+Alt+S"));
    QString refusal;
    inCustomizer = [&](Tdlg_customizer &customizer) {
        auto select = [&](const char *id) {
            // The wildcard "*" together with MatchRecursive returns every item in the tree, and
            // the command id sits in Qt::UserRole of column 0.
            for (QTreeWidgetItem *item : customizer.Commands()->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
                if (item->data(0, Qt::UserRole).toString() == QLatin1String(id))
                    customizer.Commands()->setCurrentItem(item);
            }
        };
        select("aSave");
        // Ctrl+Alt+S is free, so assigning it to Save succeeds.
        EXPECT_TRUE(customizer.AssignToSelected(key));
        select("aOpen");
        // Open is refused because Save now holds the key, and the reason is kept in LastMessage.
        EXPECT_FALSE(customizer.AssignToSelected(key));
        refusal = customizer.LastMessage();
    };
    // SpTBXItem1 opens the customizer, and the fixture's hook runs inCustomizer inside it.
    ASSERT_TRUE(registry->Trigger(QStringLiteral("SpTBXItem1")));
    // The key appears in NativeText form, as the refusal message writes it.
    EXPECT_EQ(refusal, QStringLiteral("The shortcut %1 is already assigned to \"Save\".").arg(key.toString(QKeySequence::NativeText)));

    // One action behind the menu item and the toolbar button.
    QAction *item = nullptr;
    // The first menu of the menu bar, searched for the Save item.
    for (QAction *action : form->menuBar()->actions().first()->menu()->actions()) {
        if (action->objectName() == QLatin1String("aSave"))
            item = action;
    }
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), key);
    // The menu item and the toolbar button are one QAction, so the new key shows on both.
    EXPECT_TRUE(Toolbar("ToolbarStandard")->actions().contains(item));
    // Open keeps its own key after the refused assignment.
    EXPECT_EQ(registry->Command(QStringLiteral("aOpen")).Action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    // An item of another command that does the same shows the key as well.
    EXPECT_EQ(registry->Command(QStringLiteral("btnProjectFiles")).Action()->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+O")));

    // The key answers, and is there after a restart.
    form->NewDocument();
    form->activateWindow();
    // The form must be the active window, or a window-level shortcut does not fire.
    QApplication::setActiveWindow(form.get());
    int saves = 0;
    // Counts calls to the save-as dialog. The new document is untitled, so one call means
    // Ctrl+Alt+S reached Save.
    TMainChildForm::Dialogs().saveFileName = [&](QWidget *, const QString &, const QString &, const QString &,
                                                 const QString &) {
        ++saves;
        return QString();
    };
    form->ActiveChild()->EditMemo()->setText(QStringLiteral("x"));
    QTest::keyClick(form->ActiveChild()->EditMemo()->widget(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(saves, 1);
    // Marked unmodified so that the close in Restart meets no unsaved document.
    form->ActiveChild()->EditMemo()->setModified(false);
    Restart();
    // The changed key is read back from the settings after the restart.
    EXPECT_EQ(registry->Command(QStringLiteral("aSave")).Action()->shortcut(), key);
}

// ---------------------------------------------------------------- items

namespace {

QAction *ShownItem(QWidget *container, const char *id)
{
    // Only a visible action counts, so an item that exists but is hidden yields nullptr.
    for (QAction *action : container->actions()) {
        if (action->objectName() == QLatin1String(id) && action->isVisible())
            return action;
    }
    return nullptr;
}

// Answers the next modal window: its object name, and closes it.
QString AnswerModal(const std::function<void()> &open)
{
    QString seen;
    // Looks for a modal window every 10 ms, up to 1000 tries, closes the first one found and
    // records its object name.
    std::function<void(int)> answer = [&](int tries) {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = modal->objectName();
            modal->close();
        } else if (tries < 1000) {
            QTimer::singleShot(10, [&answer, tries] { answer(tries + 1); });
        }
    };
    // The zero timer fires only once open() has started its event loop, so the search runs while
    // the modal is up.
    QTimer::singleShot(0, [&] { answer(0); });
    open();
    // Empty when no modal window appeared.
    return seen;
}

} // namespace

// An item the program keeps hidden ("HTML Start...") is shown through the
// customizer, with a key of its own; both are there after a restart, and
// the item runs its dialog.
TEST_F(DesktopTest, AHiddenItemShownInTheCustomizerStaysShownAndRuns)
{
    // value(0) gives nullptr when no such menu was built, and the next assert catches that.
    QMenu *html = registry->BuiltMenus(QStringLiteral("Menu_HTML")).value(0);
    ASSERT_TRUE(html);
    // Hidden at start, so the customizer is the only way to show it.
    EXPECT_FALSE(ShownItem(html, "MenuItemHTMLStart"));

    const QKeySequence key(QStringLiteral("Ctrl+Alt+Shift+H"));
    inCustomizer = [&](Tdlg_customizer &customizer) {
        QTreeWidgetItem *item = customizer.FindItem(QStringLiteral("Menu_HTML"), QStringLiteral("MenuItemHTMLStart"));
        ASSERT_TRUE(item);
        // In the items tree, an item's check state is whether it is shown.
        EXPECT_EQ(item->checkState(0), Qt::Unchecked);
        item->setCheckState(0, Qt::Checked);
        // Every command is on the keyboard page, not only the "a" ones.
        for (QTreeWidgetItem *command :
             customizer.Commands()->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
            if (command->data(0, Qt::UserRole).toString() == QLatin1String("MenuItemHTMLStart"))
                customizer.Commands()->setCurrentItem(command);
        }
        // Fails if the command is missing from the keyboard page.
        ASSERT_TRUE(customizer.Commands()->currentItem());
        EXPECT_EQ(customizer.Commands()->currentItem()->text(0), QStringLiteral("HTML Start..."));
        EXPECT_TRUE(customizer.AssignToSelected(key)) << customizer.LastMessage().toStdString();
        // Screenshots are taken only when KX_TEST_SHOTS names a folder; they change none of the
        // checks.
        const QString shots = qEnvironmentVariable("KX_TEST_SHOTS");
        if (!shots.isEmpty()) {
            customizer.show();
            if (auto *tabs = customizer.findChild<QTabWidget *>())
                tabs->setCurrentIndex(tabs->indexOf(customizer.Items()->parentWidget()));
            customizer.Items()->scrollToItem(item);
            customizer.Items()->setCurrentItem(item);
            QTest::qWait(300);
            customizer.grab().save(shots + QStringLiteral("/customizer-items.png"));
        }
    };
    ASSERT_TRUE(registry->Trigger(QStringLiteral("SpTBXItem1")));
    // The item shows as soon as the customizer closes.
    EXPECT_TRUE(ShownItem(html, "MenuItemHTMLStart"));

    Restart();
    html = registry->BuiltMenus(QStringLiteral("Menu_HTML")).value(0);
    QAction *start = ShownItem(html, "MenuItemHTMLStart");
    ASSERT_TRUE(start);
    // Both the item's visibility and its key come back from the settings.
    EXPECT_EQ(start->shortcut(), key);
    form->NewDocument();
    QCoreApplication::processEvents();
    // With a document open, the item is enabled.
    EXPECT_TRUE(start->isEnabled());
    if (const QString shots = qEnvironmentVariable("KX_TEST_SHOTS"); !shots.isEmpty()) {
        html->popup(form->mapToGlobal(QPoint(200, 30)));
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/html-menu-after-restart.png"));
        html->close();
    }
    // Running the item opens its dialog, which is found as the active modal window and closed.
    EXPECT_EQ(AnswerModal([&] { start->trigger(); }), QStringLiteral("Tdlg_htmlstart"));
    // The other hidden items stay hidden.
    EXPECT_FALSE(ShownItem(registry->BuiltMenus(QStringLiteral("Menu_PHP")).value(0), "MenuItemPHPServerVariablesDialog"));
}

// Items move between toolbars, a toolbar item can be hidden while its menu
// item stays, and a named layout brings its arrangement back.
TEST_F(DesktopTest, ToolbarItemsMoveAndHideAndLayoutsKeepThat)
{
    // Kept, so the test can later check that the same combobox was moved and not rebuilt.
    QComboBox *layouts = Layouts();
    inCustomizer = [&](Tdlg_customizer &customizer) {
        QTreeWidgetItem *box = customizer.FindItem(QStringLiteral("ToolbarLayout"), QStringLiteral("tLayouts"));
        ASSERT_TRUE(box);
        customizer.Items()->setCurrentItem(box);
        // The layouts combobox moves from the layout toolbar to the File toolbar.
        EXPECT_TRUE(customizer.MoveSelectedTo(QStringLiteral("ToolbarStandard")));
        QTreeWidgetItem *save = customizer.FindItem(QStringLiteral("ToolbarStandard"), QStringLiteral("aSave"));
        ASSERT_TRUE(save);
        customizer.Items()->setCurrentItem(save);
        // Save moves from the File toolbar to the HTML toolbar.
        EXPECT_TRUE(customizer.MoveSelectedTo(QStringLiteral("ToolbarHTML")));
        for (const char *id : {"aPrint", "ItemOpen"}) {
            QTreeWidgetItem *item = customizer.FindItem(QStringLiteral("ToolbarStandard"), QLatin1String(id));
            ASSERT_TRUE(item) << id;
            // Unticking hides the toolbar item only; the menu keeps its own copy.
            item->setCheckState(0, Qt::Unchecked);
        }
    };
    // Toolbars lay their widgets out (and show them) from the event loop.
    auto openButtonShown = [this] {
        // Toolbars lay out and show their widgets from the event loop, so events are processed
        // before the button is checked.
        QCoreApplication::processEvents();
        // ItemOpen is a button widget, so it is found with findChild and not among the toolbar's
        // actions.
        auto *button = Toolbar("ToolbarStandard")->findChild<QToolButton *>(QStringLiteral("ItemOpen"));
        return button && button->isVisibleTo(form.get());
    };
    ASSERT_TRUE(openButtonShown());
    ASSERT_TRUE(registry->Trigger(QStringLiteral("SpTBXItem1")));
    // The same box, with its layouts, now on the File toolbar.
    EXPECT_EQ(Layouts(), layouts);
    // The combobox widget was given a new parent.
    EXPECT_EQ(layouts->parentWidget(), Toolbar("ToolbarStandard"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(layouts->isVisibleTo(form.get()));
    EXPECT_TRUE(ShownItem(Toolbar("ToolbarHTML"), "aSave"));
    EXPECT_FALSE(ShownItem(Toolbar("ToolbarStandard"), "aSave"));
    EXPECT_FALSE(ShownItem(Toolbar("ToolbarStandard"), "aPrint"));
    EXPECT_FALSE(openButtonShown());
    // The hidden toolbar item leaves Print in the menu.
    EXPECT_TRUE(ShownItem(form->menuBar()->actions().first()->menu(), "aPrint")) << "the menu keeps its Print";

    inputAnswer = QStringLiteral("mine");
    ASSERT_TRUE(registry->Trigger(QStringLiteral("btn_layout_save")));
    // Puts every item back where the program places it by default; the saved layout "mine" is not
    // changed.
    registry->ResetArrangement();
    EXPECT_EQ(Layouts()->parentWidget(), Toolbar("ToolbarLayout"));
    EXPECT_TRUE(ShownItem(Toolbar("ToolbarStandard"), "aPrint"));
    EXPECT_TRUE(openButtonShown());
    Choose(QStringLiteral("mine"));
    // Choosing "mine" redoes the moves and hides the same items again.
    EXPECT_EQ(Layouts()->parentWidget(), Toolbar("ToolbarStandard"));
    EXPECT_TRUE(ShownItem(Toolbar("ToolbarHTML"), "aSave"));
    EXPECT_FALSE(ShownItem(Toolbar("ToolbarStandard"), "aPrint"));
    EXPECT_FALSE(openButtonShown());

    Restart();
    // The moved arrangement is also what comes back after a restart.
    EXPECT_EQ(Layouts()->parentWidget(), Toolbar("ToolbarStandard"));
    EXPECT_TRUE(ShownItem(Toolbar("ToolbarHTML"), "aSave"));
    EXPECT_FALSE(ShownItem(Toolbar("ToolbarStandard"), "aPrint"));
    EXPECT_FALSE(openButtonShown());
}

// ---------------------------------------------------------------- themes

TEST_F(DesktopTest, ThemesByNameWithTheVisualStyle)
{
    // On a first run the theme is Office2007.
    EXPECT_EQ(form->Desktop().Themes().Theme(), QStringLiteral("Office2007"));  // the first run's choice

    ASSERT_TRUE(registry->Trigger(QStringLiteral("Theme22")));  // "Nexos 1"
    EXPECT_EQ(form->Desktop().Themes().Theme(), QStringLiteral("Nexos2"));
    // The setting stores the theme's name, not the item id.
    EXPECT_EQ(form->SettingText(QStringLiteral("ThemeLayout")), QStringLiteral("Nexos2"));
    // Themes are drawn over Qt's Fusion style.
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    int checked = 0;
    for (const TThemeItem &theme : kThemeItems)
        checked += form->SettingChecked(QLatin1String(theme.item));
    // Exactly one theme item is checked, the one just chosen.
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(form->SettingChecked(QStringLiteral("Theme22")));
    // Dark theme, light text: the whole window's colours when the visual style is off.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);

    // "None" switches the visual style on, even when it was off.
    form->SetSetting(QStringLiteral("ThemeStyle"), false);
    // Theme0 switches the visual style on again and goes back to the Default theme.
    registry->Trigger(QStringLiteral("Theme0"));
    EXPECT_TRUE(form->SettingChecked(QStringLiteral("ThemeStyle")));
    EXPECT_EQ(form->Desktop().Themes().Theme(), QStringLiteral("Default"));

    // The choice comes back with the settings.
    registry->Trigger(QStringLiteral("Theme18"));
    // Whidbey is chosen and must survive the restart.
    Restart();
    EXPECT_EQ(form->Desktop().Themes().Theme(), QStringLiteral("Whidbey"));
    // Check marks refresh only when the menu is about to show.
    DropDown("MenuItemViewGUI");
    EXPECT_TRUE(registry->Command(QStringLiteral("Theme18")).IsChecked());
    EXPECT_FALSE(registry->Command(QStringLiteral("Theme9")).IsChecked());
}

// A disabled menu title or text button must not look like an enabled one:
// the same caption, enabled and disabled, drawn side by side in each theme.
TEST(Themes, DisabledItemsLookDisabledInEveryTheme)
{
    // Two menus and two buttons with identical captions, one of each disabled, so any difference
    // in pixels comes from the enabled state alone.
    QMainWindow window;
    window.resize(600, 200);
    QMenuBar *bar = window.menuBar();
    QMenu *on = bar->addMenu(QStringLiteral("&Edit"));
    on->addAction(QStringLiteral("x"));
    QMenu *off = bar->addMenu(QStringLiteral("&Edit"));
    off->addAction(QStringLiteral("x"));
    off->menuAction()->setEnabled(false);
    QToolBar *tools = window.addToolBar(QStringLiteral("Window"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *onButton = tools->addAction(QStringLiteral("Tile"));
    QAction *offButton = tools->addAction(QStringLiteral("Tile"));
    offButton->setEnabled(false);
    window.show();

    TThemeEngine themes(window);
    for (const TThemeItem &theme : kThemeItems) {
        // Each theme is drawn with the visual style off and on, which gives two shots for every
        // theme.
        for (const bool visualStyles : {false, true}) {
            themes.SetVisualStyles(visualStyles);
            themes.SetTheme(QLatin1String(theme.name));
            QCoreApplication::processEvents();
            const QImage barShot = bar->grab().toImage();
            // Each title is cut out of a single grab of the bar, using the geometry of its own
            // action.
            const QImage enabledTitle = barShot.copy(bar->actionGeometry(on->menuAction()));
            const QImage disabledTitle = barShot.copy(bar->actionGeometry(off->menuAction()));
            // QImage equality compares the pixels, so drawing a disabled title exactly like an
            // enabled one fails.
            EXPECT_NE(enabledTitle, disabledTitle) << theme.name << " menu title, visual styles " << visualStyles;
            const QImage enabledButton = tools->widgetForAction(onButton)->grab().toImage();
            const QImage disabledButton = tools->widgetForAction(offButton)->grab().toImage();
            EXPECT_NE(enabledButton, disabledButton) << theme.name << " button, visual styles " << visualStyles;
        }
    }
}

TEST_F(DesktopTest, MenuAnimationAndTransparency)
{
    ASSERT_TRUE(registry->Trigger(QStringLiteral("MenuAnimation_none")));
    // The none entry sets the animation value to 0 and turns Qt's menu fade effect off.
    EXPECT_EQ(form->Desktop().MenuAnimation(), 0);
    EXPECT_TRUE(form->SettingChecked(QStringLiteral("MenuAnimation_none")));
    EXPECT_FALSE(form->SettingChecked(QStringLiteral("MenuAnimation_fade")));
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));
    registry->Trigger(QStringLiteral("MenuAnimation_fade"));
    // The fade entry sets the value to 5 and unchecks "none".
    EXPECT_EQ(form->Desktop().MenuAnimation(), 5);
    EXPECT_FALSE(form->SettingChecked(QStringLiteral("MenuAnimation_none")));

    const QStringList values = TDesktop::TransparencyValues();
    // One value for every step from 255 down to 50: 255 - 50 + 1 = 206.
    ASSERT_EQ(values.size(), 206);
    EXPECT_EQ(values.first(), QStringLiteral("255"));
    EXPECT_EQ(values.last(), QStringLiteral("50"));

    // A value while the mode is off changes nothing.
    form->Desktop().TransparentValueChange(100);
    // The window stays fully opaque while transparent mode is off.
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
    registry->Trigger(QStringLiteral("TransparentMode"));
    // Turning the mode on shows this message.
    EXPECT_EQ(messages.last(), QStringLiteral("information: The transparent mode will be turned OFF on next restart."));
    // Refreshing the menu enables the value box now that the mode is on.
    DropDown("MenuItemViewTransparency");
    auto *box = form->findChild<QComboBox *>(QStringLiteral("TransparentValue"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 206);
    EXPECT_TRUE(box->isEnabled());
    emit box->activated(box->findText(QStringLiteral("128")));
    // Choosing "128" sets the opacity to 128 / 255, about 0.502.
    EXPECT_NEAR(form->windowOpacity(), 128 / 255.0, 0.01);
    registry->Trigger(QStringLiteral("TransparentMode"));
    EXPECT_EQ(messages.last(), QStringLiteral("information: Transparent mode: OFF"));
    // Turning the mode off puts the opacity back to 1.0 at once.
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
    EXPECT_EQ(form->Desktop().BlendValue(), 255);
    // The blend value goes back to 255, and the box is disabled until the mode is on again.
    EXPECT_FALSE(box->isEnabled());
}

} // namespace
