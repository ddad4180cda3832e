/*
 * Tests a command registry that keeps named commands (scope, handler, caption, shortcut, update
 * hook) and builds Qt menus, menu bars and toolbars from entries sorted by their order numbers.
 * Whether a command is enabled comes from three things: the context given to ApplyContext, whether
 * the command has a handler, and its own enabled flag. Menus and widgets that are already built
 * follow later changes to any of these. A separate item arrangement records which items each
 * container shows or hides and how toolbars are ordered; it round-trips through bytes and applies
 * to built and newly built widgets alike. Each test makes its own registry.
 */
#include "common/qtapplication.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Held at namespace scope, so it is created during static initialisation, before any test in this
// file builds a widget.
const auto *const kApp = kxtest::AddQtApplication();

// Turns a list of actions into texts, with "-" for each separator, so a whole menu compares as one
// list; unlike Shown below, it includes invisible actions.
QStringList Titles(const QList<QAction *> &actions)
{
    QStringList titles;
    for (QAction *action : actions)
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

TEST(CommandRegistry, EnabledIsBuiltAndInScopeAndOwnState)
{
    struct Row
    {
        TCommandScope scope;
        TCommandContext context;
        bool expected;
    };
    // Each row gives a scope, a context and whether a command with a handler is enabled:
    // TwoDocuments needs two documents (1 gives false, 2 gives true), PhpDocument needs the second
    // flag and at least one document, and Selection needs the third flag.
    const Row rows[] = {
        {TCommandScope::Global, {0, false, false}, true},
        {TCommandScope::Document, {0, false, false}, false},
        {TCommandScope::Document, {1, false, false}, true},
        {TCommandScope::TwoDocuments, {1, false, false}, false},
        {TCommandScope::TwoDocuments, {2, false, false}, true},
        {TCommandScope::PhpDocument, {1, false, true}, false},
        {TCommandScope::PhpDocument, {1, true, false}, true},
        {TCommandScope::PhpDocument, {0, true, false}, false},
        {TCommandScope::Selection, {1, true, false}, false},
        {TCommandScope::Selection, {1, false, true}, true},
    };
    for (const Row &row : rows) {
        // A fresh registry per row, so no command or context carries over from the row before.
        TCommandRegistry registry;
        TCommand &built = registry.Command("built").SetScope(row.scope).SetHandler([] {});
        // Without a handler a command stays disabled in every row, even a Global one with no
        // documents.
        TCommand &notBuilt = registry.Command("notBuilt").SetScope(row.scope);
        registry.ApplyContext(row.context);
        EXPECT_EQ(built.IsEnabled(), row.expected) << int(row.scope) << " " << row.context.documents;
        EXPECT_FALSE(notBuilt.IsEnabled());
        // The subsystem's own state narrows, never widens.
        built.SetEnabled(false);
        EXPECT_FALSE(built.IsEnabled());
        // Enabling again gives back the scope's verdict rather than forcing true, so rows that
        // expect false still see false.
        built.SetEnabled(true);
        EXPECT_EQ(built.IsEnabled(), row.expected);
    }
}

TEST(CommandRegistry, DeclaringTwiceGivesTheSameCommandAndTriggerRunsOnlyWhenEnabled)
{
    TCommandRegistry registry;
    int runs = 0;
    registry.Command("aSave").SetCaption("&Save").SetScope(TCommandScope::Document);
    // The second Command call returns the existing command, so the handler joins the caption
    // declared above and the count stays at one.
    registry.Command("aSave").SetHandler([&] { ++runs; });
    EXPECT_EQ(registry.Commands().size(), 1);
    EXPECT_EQ(registry.Command("aSave").Caption(), "&Save");
    // Document scope with no context applied yet is disabled, so Trigger refuses and returns
    // false.
    EXPECT_FALSE(registry.Trigger("aSave"));
    registry.ApplyContext({1});
    EXPECT_TRUE(registry.Trigger("aSave"));
    EXPECT_FALSE(registry.Trigger("unknown"));
    EXPECT_EQ(runs, 1);
    // A hidden item's command runs when the program asks for it; out of
    // scope it does not.
    registry.Command("aSave").SetVisible(false);
    // Visibility does not gate Trigger; only the enabled state does, as the next ApplyContext({0})
    // shows.
    EXPECT_TRUE(registry.Trigger("aSave"));
    EXPECT_EQ(runs, 2);
    registry.ApplyContext({0});
    EXPECT_FALSE(registry.Trigger("aSave"));
    EXPECT_EQ(runs, 2);
}

TEST(CommandRegistry, MenusFollowOrderAnchorsSeparatorsAndHiddenFlags)
{
    TCommandRegistry registry;
    // Each command gets a handler, so all are enabled in the default scope.
    for (const char *id : {"a", "b", "c", "d", "e"})
        registry.Command(id).SetCaption(QString::fromLatin1(id)).SetHandler([] {});
    registry.Menu("Menu_X").caption = "&X";
    registry.Menu("Sub").caption = "Sub";
    registry.Menu("Menu_Hidden").caption = "&Hidden && Co";
    registry.Menu("Menu_Hidden").hidden = true;
    // Order numbers, not the order of the calls, place menus: Menu_X at 100 comes before
    // Menu_Hidden at 200.
    registry.AddSubMenu(TCommandRegistry::MenuBar, "Menu_Hidden", 200);
    registry.AddSubMenu(TCommandRegistry::MenuBar, "Menu_X", 100);
    registry.AddMenuItem("Menu_X", "c", 300);
    registry.AddMenuItem("Menu_X", "a", 100);
    // At 150 the separator falls between a (100) and Sub (200).
    registry.AddMenuSeparator("Menu_X", 150);
    registry.AddSubMenu("Menu_X", "Sub", 200);
    registry.AddMenuItem("Sub", "e", 10);
    // Later contributions: right after an anchor, in the order they come.
    registry.AddMenuItemAfter("Menu_X", "a", "b");
    registry.AddMenuItemAfter("Menu_X", "a", "d");

    QMenuBar bar;
    registry.BuildMenuBar(&bar);
    ASSERT_EQ(bar.actions().size(), 2);
    // A hidden menu takes no accelerator from the shown ones (Qt's menu
    // bar would answer Alt+H for it); its declared caption keeps the mark.
    EXPECT_EQ(Titles(bar.actions()), QStringList({"&X", "Hidden && Co"}));
    EXPECT_EQ(registry.FindMenu("Menu_Hidden")->caption, "&Hidden && Co");
    EXPECT_FALSE(bar.actions()[1]->isVisible());
    QMenu *x = bar.actions()[0]->menu();
    // Traced order: a (100), b and d after a, separator (150), Sub (200), c (300).
    EXPECT_EQ(Titles(x->actions()), QStringList({"a", "b", "d", "-", "Sub", "c"}));
    // Index 4 is Sub's menu action, so its menu holds only e.
    EXPECT_EQ(Titles(x->actions()[4]->menu()->actions()), QStringList({"e"}));
}

TEST(CommandRegistry, DropDownRunsPopupHooksThenUpdateHooksOfBuiltCommandsInScope)
{
    TCommandRegistry registry;
    QStringList calls;
    registry.Command("wrap").SetCheckable(true).SetHandler([] {}).SetUpdate([&](TCommand &c) {
        calls << "update wrap";
        c.SetChecked(true);
    });
    // With no documents open, docOnly is out of scope, so its update hook is skipped.
    registry.Command("docOnly").SetScope(TCommandScope::Document).SetHandler([] {}).SetUpdate([&](TCommand &) {
        calls << "update docOnly";
    });
    // With no handler, notBuilt is not built, so its hook is skipped as well.
    registry.Command("notBuilt").SetUpdate([&](TCommand &) { calls << "update notBuilt"; });
    registry.Menu("Menu_Edit").popupHooks.push_back([&](QMenu &menu) {
        calls << "popup";
        menu.addAction("dynamic");
    });
    for (const char *id : {"wrap", "docOnly", "notBuilt"})
        registry.AddMenuItem("Menu_Edit", id, 0);

    // With no parent the menu belongs to the test, which deletes it at the end.
    QMenu *menu = registry.BuildMenu("Menu_Edit", nullptr);
    // Emitting aboutToShow by hand stands for the menu dropping down.
    emit menu->aboutToShow();
    // Popup hooks run before the update hooks.
    EXPECT_EQ(calls, QStringList({"popup", "update wrap"}));
    EXPECT_TRUE(registry.Command("wrap").IsChecked());
    // Three declared items plus the "dynamic" action the popup hook added.
    EXPECT_EQ(menu->actions().size(), 4);
    delete menu;
}

TEST(CommandRegistry, MenusAndToolbarWidgetsFollowTheirScope)
{
    TCommandRegistry registry;
    // The scope is set on the menu itself; the menu has no items at all.
    registry.Menu("Menu_PHP").scope = TCommandScope::Document;
    registry.AddToolbarWidget("ToolbarNavigation", "ClassList", 10,
                              [](QWidget *parent) { return new QComboBox(parent); }, TCommandScope::Document);
    QMenu *menu = registry.BuildMenu("Menu_PHP", nullptr);
    QToolBar *bar = registry.BuildToolbar("ToolbarNavigation", nullptr);
    // value(0) gives null if no widget was built for the id, which the assertion catches.
    QWidget *combo = registry.BuiltWidgets("ClassList").value(0);
    ASSERT_TRUE(combo);
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    // Applying the context updates the menu and the combo box that are already built.
    registry.ApplyContext({1});
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    delete menu;
    delete bar;
}

// A menu whose items are all disabled offers nothing and is disabled too;
// one that fills itself as it drops down, or whose item an update hook may
// still enable, is not.
TEST(CommandRegistry, AMenuWhoseItemsAreAllDisabledIsDisabled)
{
    TCommandRegistry registry;
    for (const char *id : {"aSvnAdd", "aSvnCommit"}) {
        registry.Command(id).SetScope(TCommandScope::Document).SetHandler([] {});
        registry.AddMenuItem("btnSVN", id, 10);
    }
    registry.Menu("btnSub");
    registry.Command("aInner").SetScope(TCommandScope::Document).SetHandler([] {});
    registry.AddMenuItem("btnSub", "aInner", 10);
    // Sub is outer's only item, so outer's state comes from Sub's.
    registry.AddSubMenu("btnOuter", "btnSub", 10);
    // Disabled by its own flag, but its update hook might enable it when the menu drops down, so
    // its menu stays enabled.
    registry.Command("aHooked").SetHandler([] {}).SetUpdate([](TCommand &) {});
    registry.Command("aHooked").SetEnabled(false);
    registry.AddMenuItem("btnHooked", "aHooked", 10);
    // A popup hook may add items, so this menu stays enabled even though aClear is out of scope.
    registry.Menu("btnRecent").popupHooks.push_back([](QMenu &) {});
    registry.Command("aClear").SetScope(TCommandScope::Document).SetHandler([] {});
    registry.AddMenuItem("btnRecent", "aClear", 10);

    // The unique pointers delete the parentless menus when the test ends.
    std::vector<std::unique_ptr<QMenu>> menus;
    auto build = [&](const char *id) {
        menus.emplace_back(registry.BuildMenu(id, nullptr));
        // The menu action stands for the menu's enabled state.
        return menus.back()->menuAction();
    };
    QAction *svn = build("btnSVN");
    QAction *outer = build("btnOuter");
    QAction *hooked = build("btnHooked");
    QAction *recent = build("btnRecent");
    EXPECT_FALSE(svn->isEnabled());
    EXPECT_FALSE(outer->isEnabled());  // its only sub-menu offers nothing
    EXPECT_TRUE(hooked->isEnabled());
    EXPECT_TRUE(recent->isEnabled());

    registry.ApplyContext({1});
    EXPECT_TRUE(svn->isEnabled());
    EXPECT_TRUE(outer->isEnabled());
    // The subsystem's own state counts as well, item by item.
    registry.Command("aSvnAdd").SetEnabled(false);
    // One of the two items is still enabled, so the menu stays enabled.
    EXPECT_TRUE(svn->isEnabled());
    registry.Command("aSvnCommit").SetEnabled(false);
    EXPECT_FALSE(svn->isEnabled());
    registry.Command("aSvnCommit").SetEnabled(true);
    EXPECT_TRUE(svn->isEnabled());
    // Hidden items offer nothing either; a menu with nothing shown keeps its scope.
    registry.Command("aSvnCommit").SetVisible(false);
    EXPECT_FALSE(svn->isEnabled());  // what is left shown is disabled
    registry.Command("aSvnAdd").SetVisible(false);
    // With both items hidden, nothing is shown, so the menu falls back to its own scope, which one
    // open document satisfies.
    EXPECT_TRUE(svn->isEnabled());
    registry.Command("aSvnAdd").SetVisible(true);
    // Shown again, aSvnAdd is still disabled by its own flag, so the menu has only a disabled item
    // again.
    EXPECT_FALSE(svn->isEnabled());
}

TEST(CommandRegistry, ToolbarDropDownButtonRunsItsCommandOrOpensItsMenu)
{
    TCommandRegistry registry;
    int runs = 0;
    registry.Command("aNewPHP").SetCaption("PHP").SetHandler([&] { ++runs; });
    registry.Menu("btn_newfile").caption = "New";
    registry.AddMenuItem("btn_newfile", "aNewPHP", 0);
    registry.Menu("btnWebSearch").caption = "Web";
    // The last argument gives the button a default command: the button runs it, and its arrow
    // opens the menu.
    registry.AddToolbarMenu("ToolbarStandard", "btn_newfile", 10, "aNewPHP");
    // Without a default command the button only opens the menu.
    registry.AddToolbarMenu("ToolbarStandard", "btnWebSearch", 20);
    registry.Toolbar("ToolbarStandard").caption = "File";
    QToolBar *bar = registry.BuildToolbar("ToolbarStandard", nullptr);
    EXPECT_EQ(bar->windowTitle(), "File");
    auto *newButton = qobject_cast<QToolButton *>(registry.BuiltWidgets("btn_newfile").value(0));
    auto *webButton = qobject_cast<QToolButton *>(registry.BuiltWidgets("btnWebSearch").value(0));
    ASSERT_TRUE(newButton && webButton);
    EXPECT_EQ(newButton->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(webButton->popupMode(), QToolButton::InstantPopup);
    // A button on its menu follows the menu's state.
    EXPECT_EQ(webButton->defaultAction(), registry.BuiltMenus("btnWebSearch").value(0)->menuAction());
    // Clicking runs aNewPHP's handler once.
    newButton->click();
    EXPECT_EQ(runs, 1);
    delete bar;
}

TEST(CommandRegistry, ErrorsOfHandlersAndHooksAreReportedNotThrown)
{
    TCommandRegistry registry;
    QStringList reports;
    // The reporter receives the command or menu id as context, here joined to the message.
    registry.SetErrorReporter([&](const QString &context, const QString &message) { reports << context + ": " + message; });
    registry.Command("bad").SetHandler([] { throw std::runtime_error("broken"); });
    registry.Menu("m").popupHooks.push_back([](QMenu &) { throw std::runtime_error("hook"); });
    // Trigger still returns true: the handler ran, and its exception went to the reporter instead
    // of the caller.
    EXPECT_TRUE(registry.Trigger("bad"));
    QMenu *menu = registry.BuildMenu("m", nullptr);
    emit menu->aboutToShow();
    // The reports come in the order the errors happened, each keyed by its command or menu id.
    EXPECT_EQ(reports, QStringList({"bad: broken", "m: hook"}));
    delete menu;
}

TEST(CommandRegistry, ASharedKeyStaysWithTheFirstCommandAndItemKeysCanBeWithheld)
{
    TCommandRegistry registry;
    registry.Command("aPageDebug").SetDefaultShortcut(QKeySequence("F9"));
    // Same key as aPageDebug; the command declared first keeps it.
    registry.Command("aDebug").SetDefaultShortcut(QKeySequence("F9"));
    // Shortcut still reports Ctrl+1, but its actions get no key.
    registry.Command("aBookmarkGoto1").SetDefaultShortcut(QKeySequence("Ctrl+1")).SetKeyOnItems(false);
    registry.Command("aSave").SetDefaultShortcut(QKeySequence("Ctrl+S"));
    // Shortcuts reach the actions only here; the conflicts are collected here too.
    registry.ApplyShortcuts();
    EXPECT_EQ(registry.Command("aPageDebug").Action()->shortcut(), QKeySequence("F9"));
    EXPECT_TRUE(registry.Command("aDebug").Action()->shortcut().isEmpty());
    EXPECT_TRUE(registry.Command("aBookmarkGoto1").Action()->shortcut().isEmpty());
    EXPECT_EQ(registry.Command("aBookmarkGoto1").Shortcut(), QKeySequence("Ctrl+1"));
    // Each conflict reads as the key, then the commands that want it, first holder first.
    EXPECT_EQ(registry.ShortcutConflicts(), QStringList({"F9: aPageDebug, aDebug"}));
    // The user's choice replaces the default.
    registry.SetShortcut("aSave", QKeySequence("Ctrl+Alt+S"));
    // The user's key reaches the action only when shortcuts are applied again.
    registry.ApplyShortcuts();
    EXPECT_EQ(registry.Command("aSave").Action()->shortcut(), QKeySequence("Ctrl+Alt+S"));
    EXPECT_EQ(registry.Command("aSave").DefaultShortcut(), QKeySequence("Ctrl+S"));
}


// Like Titles, but skips invisible actions.
QStringList Shown(const QList<QAction *> &actions)
{
    QStringList titles;
    for (QAction *action : actions) {
        if (action->isVisible())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return titles;
}

// An item declared hidden shows where the arrangement says so and nowhere
// else; its command runs and takes its key wherever it is hidden.
TEST(CommandRegistry, TheArrangementShowsAndHidesSingleItems)
{
    TCommandRegistry registry;
    int runs = 0;
    registry.Command("a").SetCaption("a").SetHandler([] {});
    // Hidden by default: its items are built but not shown until the arrangement says so.
    registry.Command("h").SetCaption("h").SetHiddenByDefault(true).SetHandler([&] { ++runs; });
    registry.Menu("Menu_X").caption = "X";
    registry.Menu("Menu_Y").caption = "Y";
    registry.Menu("Sub").caption = "Sub";
    registry.Menu("Sub").hidden = true;
    for (const char *menu : {"Menu_X", "Menu_Y"}) {
        // menu[5] is the character after "Menu_", so Menu_X orders at 88 and Menu_Y at 89.
        registry.AddSubMenu(TCommandRegistry::MenuBar, menu, menu[5]);
        registry.AddMenuItem(menu, "a", 10);
        registry.AddMenuItem(menu, "h", 20);
    }
    registry.AddSubMenu("Menu_X", "Sub", 30);
    registry.AddMenuItem("Sub", "a", 10);
    registry.AddToolbarItem("Bar", "a", 10);
    registry.AddToolbarItem("Bar", "h", 20);
    QMenuBar bar;
    registry.BuildMenuBar(&bar);
    std::unique_ptr<QToolBar> toolbar(registry.BuildToolbar("Bar", nullptr));
    QMenu *x = bar.actions()[0]->menu();
    QMenu *y = bar.actions()[1]->menu();
    EXPECT_EQ(Titles(x->actions()), QStringList({"a", "h", "Sub"})) << "hidden items keep their places";
    // h is hidden by default and Sub was declared hidden, so only a shows.
    EXPECT_EQ(Shown(x->actions()), QStringList({"a"}));
    EXPECT_EQ(Shown(toolbar->actions()), QStringList({"a"}));
    EXPECT_TRUE(registry.Trigger("h"));
    // Hidden items do not disable the command, so Trigger above ran it (runs is now 1).
    EXPECT_TRUE(registry.Command("h").IsEnabled()) << "its key works while its items are hidden";

    // Entries in declared order: 0 is a, 1 is h, 2 is Sub.
    const QList<TEntry> entries = registry.MenuEntries("Menu_X");
    registry.SetShown("Menu_X", entries[1], true);
    registry.SetShown("Menu_X", entries[2], true);
    EXPECT_EQ(Shown(x->actions()), QStringList({"a", "h", "Sub"}));
    EXPECT_EQ(Shown(y->actions()), QStringList({"a"})) << "the other menu keeps its own";
    EXPECT_EQ(Shown(toolbar->actions()), QStringList({"a"}));
    // The shown item runs the handler as well, taking runs from 1 to 2.
    x->actions()[1]->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(registry.Arrangement().shown.size(), 2);
    registry.SetShown("Menu_X", entries[1], false);
    // Setting h back to its declared hidden state removes the override instead of storing it.
    EXPECT_EQ(registry.Arrangement().shown.size(), 1) << "the declared state is not kept";

    // A kept arrangement comes back whole, into built and new widgets alike.
    registry.SetShown("Bar", registry.ToolbarEntries("Bar")[0], false);
    // ToBytes then FromBytes gives an equal arrangement.
    const std::optional<TItemArrangement> kept = TItemArrangement::FromBytes(registry.Arrangement().ToBytes());
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, registry.Arrangement());
    // Four bytes that FromBytes rejects give an empty optional.
    EXPECT_FALSE(TItemArrangement::FromBytes(QByteArray("\0\0\0\xff", 4)));
    // With no argument every container goes back to its declared state.
    registry.ResetArrangement();
    EXPECT_EQ(Shown(x->actions()), QStringList({"a"}));
    EXPECT_EQ(Shown(toolbar->actions()), QStringList({"a"}));
    // The kept arrangement shows Sub in Menu_X and hides a on Bar.
    registry.SetArrangement(*kept);
    EXPECT_EQ(Shown(x->actions()), QStringList({"a", "Sub"}));
    EXPECT_EQ(Shown(x->actions()[2]->menu()->actions()), QStringList({"a"}));
    EXPECT_TRUE(Shown(toolbar->actions()).isEmpty());
    // A toolbar built after SetArrangement gets the arrangement too.
    std::unique_ptr<QToolBar> again(registry.BuildToolbar("Bar", nullptr));
    EXPECT_TRUE(Shown(again->actions()).isEmpty());
}

// Items move within and between toolbars; a box keeps being the same box.
TEST(CommandRegistry, ToolbarItemsMoveAndBoxesMoveWithTheirContent)
{
    TCommandRegistry registry;
    for (const char *id : {"a", "b", "c"})
        registry.Command(id).SetCaption(QString::fromLatin1(id)).SetHandler([] {});
    registry.AddToolbarItem("One", "a", 10);
    registry.AddToolbarSeparator("One", 20);
    registry.AddToolbarItem("One", "b", 30);
    registry.AddToolbarWidget("One", "Box", 40, [](QWidget *parent) {
        auto *box = new QComboBox(parent);
        box->setToolTip("Box");
        return box;
    });
    registry.AddToolbarItem("Two", "c", 10);
    std::unique_ptr<QToolBar> one(registry.BuildToolbar("One", nullptr));
    std::unique_ptr<QToolBar> two(registry.BuildToolbar("Two", nullptr));
    auto *box = qobject_cast<QComboBox *>(registry.BuiltWidgets("Box").value(0));
    ASSERT_TRUE(box);
    // The added item shows later that moves keep this very box rather than making a new one.
    box->addItem("kept");

    // One holds a (0), separator (1), b (2), Box (3); moving b to 0 gives b, a, separator.
    EXPECT_TRUE(registry.MoveToolbarItem("One", 2, "One", 0));
    // Only the first three are compared because Box is still fourth.
    EXPECT_EQ(Titles(one->actions()).mid(0, 3), QStringList({"b", "a", "-"}));
    // Index 3 is now Box; it moves to the front of Two.
    EXPECT_TRUE(registry.MoveToolbarItem("One", 3, "Two", 0));
    EXPECT_EQ(Titles(one->actions()), QStringList({"b", "a", "-"}));
    ASSERT_EQ(two->actions().size(), 2);
    EXPECT_EQ(registry.BuiltWidgets("Box"), QList<QWidget *>({box})) << "no second box";
    // The box is reparented to the other toolbar, not rebuilt.
    EXPECT_EQ(box->parentWidget(), two.get());
    EXPECT_EQ(box->count(), 1);
    // The arrangement records Two's new order by item ids.
    EXPECT_EQ(registry.Arrangement().toolbars.value("Two"), QStringList({"Box", "c"}));
    // One has only three items left, so index 7 is refused.
    EXPECT_FALSE(registry.MoveToolbarItem("One", 7, "Two", 0));

    // Hidden, the box waits; shown again it is the same one.
    registry.SetShown("Two", registry.ArrangedToolbarEntries("Two")[0], false);
    // Hidden, the box leaves Two's actions altogether, whereas hidden menu items stay as invisible
    // actions.
    EXPECT_EQ(Titles(two->actions()), QStringList({"c"}));
    registry.ResetArrangement("Two");
    registry.ResetArrangement("One");
    EXPECT_EQ(Titles(two->actions()), QStringList({"c"}));
    // Resetting both sends Box back to One: a, separator, b, Box.
    ASSERT_EQ(one->actions().size(), 4);
    EXPECT_EQ(box->parentWidget(), one.get());
    EXPECT_EQ(box->count(), 1);
    // Nothing is left to record once both toolbars are reset.
    EXPECT_TRUE(registry.Arrangement().IsEmpty());
}

} // namespace
