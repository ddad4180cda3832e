/*
 * Registers the tool subsystem with the command registry: commands, the Debug, Tidy, Page View and
 * web-search menus, the Web toolbar, and the Debug panel. It also installs the document windows'
 * preview hooks, all bound to one TToolCommands. Every helper first looks at what the registry
 * already holds and fills in only what is empty or missing, so entries the shell declared keep
 * their captions, keys and places. Handlers capture the services or the commands object and look
 * up the active document when they are triggered. Update callbacks set enabled and checked states
 * from that document.
 */
#include "tools/ui/registertools.h"

#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"
#include "tools/ui/debugpanel.h"
#include "tools/ui/outsidetools.h"
#include "tools/ui/previewpage.h"
#include "tools/ui/toolcommands.h"

#include <QAction>
#include <QFileInfo>

namespace {

// Does a linear scan of one menu's entries by id. The id can name a command or a sub-menu. Callers
// use it so that running registration again, or an item the shell already placed, adds no
// duplicate.
bool HasEntry(const TCommandRegistry& registry, const QString& menu, const QString& id) {
  for (const TEntry& entry : registry.MenuEntries(menu)) {
    if (entry.id == id)
      return true;
  }
  return false;
}

// The shell's tables may hold the command already (with its place and key);
// what they left open is filled in here.
TCommand& Declare(TCommandRegistry& registry, const QString& id, const QString& caption, const QString& category,
                  const QKeySequence& key = {}, TCommandScope scope = TCommandScope::Document) {
  // Caption, category and default shortcut fill only empty slots. Scope is overwritten every time,
  // so the shell's tables never decide a command's scope. An empty key, which is the default
  // argument, sets no shortcut.
  TCommand& command = registry.Command(id);
  if (command.Caption().isEmpty())
    command.SetCaption(caption);
  if (command.Category().isEmpty())
    command.SetCategory(category);
  if (command.DefaultShortcut().isEmpty() && !key.isEmpty())
    command.SetDefaultShortcut(key);
  command.SetScope(scope);
  return command;
}

void PlaceItem(TCommandRegistry& registry, const QString& menu, const QString& id, int order) {
  if (!HasEntry(registry, menu, id))
    registry.AddMenuItem(menu, id, order);
}

void PlaceSubMenu(TCommandRegistry& registry, const QString& parent, const QString& menu, const QString& caption,
                  int order) {
  // The sub-menu gets the same rule as commands: its caption is set only when empty, and it is put
  // into the parent only if the parent does not list it already.
  TMenuDecl& decl = registry.Menu(menu);
  if (decl.caption.isEmpty())
    decl.caption = caption;
  if (!HasEntry(registry, parent, menu))
    registry.AddSubMenu(parent, menu, order);
}

void RegisterDebugMenu(TCommandRegistry& registry, IMainServices& services, TToolCommands& tools) {
  // Order 800 places Debug among the menu bar's entries.
  PlaceSubMenu(registry, TCommandRegistry::MenuBar, QStringLiteral("Menu_Debug"), QStringLiteral("&Debug"), 800);
  // The scope is set after PlaceSubMenu, so it applies whether the menu is new or came from the
  // shell.
  registry.Menu(QStringLiteral("Menu_Debug")).scope = TCommandScope::Document;
  Declare(registry, QStringLiteral("aDebug"), QStringLiteral("PHP Debug | Run"), QStringLiteral("Debug"),
          QKeySequence(Qt::Key_F9))
      .SetHandler([&services] {
        // F9 goes through the document's Run view button. Shift+F9 calls RunDocument directly with
        // the parameter prompt and embedded output. Neither handler does anything when no document
        // is active.
        if (TMainChildForm* form = services.ActiveDocument())
          form->ClickViewButton(TDocumentView::Run);
      });
  Declare(registry, QStringLiteral("aDebugParameters"), QStringLiteral("PHP Debug | Run with Parameters..."),
          QStringLiteral("Debug"), QKeySequence(Qt::SHIFT | Qt::Key_F9))
      .SetHandler([&services, &tools] {
        if (TMainChildForm* form = services.ActiveDocument())
          tools.RunDocument(*form, true, TShowIn::Embedded());
      });
  Declare(registry, QStringLiteral("aSyntaxCheck"), QStringLiteral("PHP Syntax Check"), QStringLiteral("Debug"),
          QKeySequence(Qt::CTRL | Qt::Key_F9))
      .SetHandler([&tools] { tools.CheckDocumentSyntax(); });
  // Ends a run that hangs (before the time limit would).
  Declare(registry, QStringLiteral("aDebugStop"), QStringLiteral("Stop"), QStringLiteral("Debug"))
      .SetHandler([&tools] { tools.StopRun(); })
      .SetUpdate([&tools](TCommand& command) { command.SetEnabled(tools.Running()); });
  Declare(registry, QStringLiteral("MenuItemDebugOpenIni"), QStringLiteral("Open php.ini"), QString(), {},
          TCommandScope::Global)
      .SetHandler([&tools] { tools.OpenPhpIni(); })
      .SetUpdate([&services](TCommand& command) {
        // This is re-checked on every update: the item is enabled only while the configured ini
        // path names an existing file.
        command.SetEnabled(QFileInfo(services.SettingText(QStringLiteral("editDebugPathIni"))).isFile());
      });
  const QString menu = QStringLiteral("Menu_Debug");
  PlaceItem(registry, menu, QStringLiteral("aDebug"), 10);
  PlaceItem(registry, menu, QStringLiteral("aDebugParameters"), 20);
  PlaceItem(registry, menu, QStringLiteral("aSyntaxCheck"), 30);
  // Stop has no order number of its own. It is inserted after the syntax check entry, so it sits
  // between orders 30 and 40.
  if (!HasEntry(registry, menu, QStringLiteral("aDebugStop")))
    registry.AddMenuItemAfter(menu, QStringLiteral("aSyntaxCheck"), QStringLiteral("aDebugStop"));
  PlaceItem(registry, menu, QStringLiteral("MenuItemDebugOpenIni"), 40);
}

void RegisterTidyMenu(TCommandRegistry& registry, TToolCommands& tools) {
  PlaceSubMenu(registry, QStringLiteral("Menu_HTML"), QStringLiteral("btn_htmltidy"), QStringLiteral("HTML Tidy"),
               900);
  registry.Menu(QStringLiteral("btn_htmltidy")).scope = TCommandScope::Document;
  // Each row gives one Tidy command: its id, its caption and the mode its handler passes to
  // RunTidy.
  const struct {
    const char* id;
    const char* caption;
    TTidyMode mode;
  } items[] = {{"aTidyStandard", "W3 Standard", TTidyMode::Standard},
               {"aTidyUpgradeToCSS2", "Upgrade to CSS2", TTidyMode::Css2},
               {"aTidyUpgradeToXHTML", "Upgrade to XHTML", TTidyMode::Xhtml},
               {"aTidyUpgradeToXML", "Upgrade to XML", TTidyMode::Xml}};
  int order = 10;
  for (const auto& item : items) {
    const QString id = QString::fromLatin1(item.id);
    const TTidyMode mode = item.mode;
    Declare(registry, id, QString::fromLatin1(item.caption), QStringLiteral("HTML"))
        .SetHandler([&tools, mode] { tools.RunTidy(mode); });
    // order is raised before use, so the four items get 20, 30, 40 and 50.
    PlaceItem(registry, QStringLiteral("btn_htmltidy"), id, order += 10);
  }
}

void RegisterPageView(TCommandRegistry& registry, IMainServices& services) {
  // Order 5 puts Page View near the top of the View menu.
  PlaceSubMenu(registry, QStringLiteral("Menu_View"), QStringLiteral("btnPageView"), QStringLiteral("Page View"), 5);
  registry.Menu(QStringLiteral("btnPageView")).scope = TCommandScope::Document;
  const struct {
    const char* id;
    const char* caption;
    Qt::Key key;
    TDocumentView view;
  } items[] = {{"aPageEdit", "Edit", Qt::Key_F7, TDocumentView::Edit},
               {"aPageHTML", "HTML Preview", Qt::Key_F8, TDocumentView::HtmlPreview},
               // F9 is "PHP Debug | Run"'s: Qt runs neither command of a shared key.
               {"aPageDebug", "PHP Debugger | Run", Qt::Key(0), TDocumentView::Run},
               {"aPageLocalhost", "Localhost", Qt::Key_F10, TDocumentView::Localhost}};
  // Starting from 0 with the raise before use gives the four views orders 10, 20, 30 and 40.
  int order = 0;
  for (const auto& item : items) {
    const QString id = QString::fromLatin1(item.id);
    const TDocumentView view = item.view;
    // Qt::Key(0) makes an empty QKeySequence, so Declare gives the debugger view no default
    // shortcut.
    Declare(registry, id, QString::fromLatin1(item.caption), QStringLiteral("View"), QKeySequence(item.key))
        .SetCheckable(true)
        .SetHandler([&services, view] {
          if (TMainChildForm* form = services.ActiveDocument())
            form->ClickViewButton(view);
        })
        .SetUpdate([&services, view](TCommand& command) {
          TMainChildForm* form = services.ActiveDocument();
          // A view is checked only when it is the active document's current view. Without a
          // document the item is both unchecked and disabled.
          command.SetChecked(form && form->View() == view);
          command.SetEnabled(form && form->IsViewEnabled(view));
        });
    PlaceItem(registry, QStringLiteral("btnPageView"), id, order += 10);
  }
}

void RegisterWebSearch(TCommandRegistry& registry, IMainServices& services, TToolCommands& tools) {
  const struct {
    const char* toolbarId;
    const char* popupId;
    TSearchEngine engine;
  } engines[] = {{"aSearchPHP", "btn_popup_onlinesearch_php", TSearchEngine::PHP},
                 {"aSearchGoogle", "btn_popup_onlinesearch_google", TSearchEngine::Google},
                 {"aSearchLive", "btn_popup_onlinesearch_msn", TSearchEngine::Live},
                 {"aSearchYahoo", "btn_popup_onlinesearch_yahoo", TSearchEngine::Yahoo},
                 {"aSearchAltervista", "btn_popup_onlinesearch_altavista", TSearchEngine::Altavista},
                 {"aSearchWikipedia", "btn_popup_onlinesearch_wikipedia", TSearchEngine::Wikipedia},
                 {"aSearchKoders", "btn_popup_onlinesearch_koders", TSearchEngine::Koders}};
  // The document pop-up's sub-menu: each item searches with its engine.
  const QString popup = QStringLiteral("btn_popup_searchengines");
  // The pop-up's caption is set every time, unlike the fill-if-empty captions elsewhere.
  registry.Menu(popup).caption = QStringLiteral("Web Search");
  int order = 0;
  for (const auto& e : engines) {
    const TSearchEngine engine = e.engine;
    const QString id = QString::fromLatin1(e.popupId);
    // Declare fills the caption only if it is empty, but SetCaption then overwrites it. These
    // captions therefore always come from SearchEngineCaption, even when the shell's tables hold
    // one.
    Declare(registry, id, SearchEngineCaption(engine), QString())
        .SetCaption(SearchEngineCaption(engine))
        .SetKeyOnItems(false)
        .SetHandler([&tools, engine] { tools.WebSearch(engine); });
    PlaceItem(registry, popup, id, order += 10);
  }
  Declare(registry, QStringLiteral("btn_popup_onlinesearch_options"), QStringLiteral("Configure Web Search..."),
          QString(), {}, TCommandScope::Global)
      .SetHandler([&services] { services.ShowPreferences(QStringLiteral("web search")); });
  // After the seven engines (orders 10 to 70), order becomes 80 for the separator and 90 for the
  // options item.
  registry.AddMenuSeparator(popup, order += 10);
  PlaceItem(registry, popup, QStringLiteral("btn_popup_onlinesearch_options"), order += 10);

  // The "Web" toolbar's split button: its items choose the engine (one is
  // checked, PHP at first) and search; the button searches with the checked one.
  const QString split = QStringLiteral("btnWebSearch");
  registry.Menu(split).caption = QStringLiteral("  Web  ");
  // Captures a copy of the engine table and a reference to the registry. It returns the first
  // engine whose toolbar command is checked, and PHP when none is.
  auto checkedEngine = [&registry, engines]() {
    for (const auto& e : engines) {
      if (registry.Command(QString::fromLatin1(e.toolbarId)).IsChecked())
        return e.engine;
    }
    return TSearchEngine::PHP;
  };
  order = 0;
  for (const auto& e : engines) {
    const QString id = QString::fromLatin1(e.toolbarId);
    // The engines' captions are this subsystem's own.
    Declare(registry, id, SearchEngineCaption(e.engine), QStringLiteral("Web Search"))
        .SetCaption(SearchEngineCaption(e.engine))
        .SetCheckable(true)
        .SetHandler([&registry, id, engines] {
          for (const auto& other : engines)
            registry.Command(QString::fromLatin1(other.toolbarId)).SetChecked(QString::fromLatin1(other.toolbarId) == id);
          registry.Trigger(QStringLiteral("aSearchWeb"));
        });
    PlaceItem(registry, split, id, order += 10);
  }
  // Set after the loop, so PHP is the checked engine once registration ends.
  registry.Command(QStringLiteral("aSearchPHP")).SetChecked(true);
  Declare(registry, QStringLiteral("aSearchWeb"), QStringLiteral("  Web  "), QStringLiteral("Web Search"))
      .SetCaption(QStringLiteral("  Web  "))
      .SetHandler([&tools, checkedEngine] { tools.WebSearch(checkedEngine()); });
  const QString toolbar = QStringLiteral("ToolbarWebSearch");
  TToolbarDecl& bar = registry.Toolbar(toolbar);
  if (bar.caption.isEmpty())
    bar.caption = QStringLiteral("Web");
  // The split button is added only when the toolbar does not list it yet. It gets order 10, with
  // aSearchWeb as the command the button itself runs.
  bool placed = false;
  for (const TEntry& entry : registry.ToolbarEntries(toolbar))
    placed = placed || entry.id == split;
  if (!placed)
    registry.AddToolbarMenu(toolbar, split, 10, QStringLiteral("aSearchWeb"));
}

}  // namespace

TToolCommands* RegisterTools(TCommandRegistry& registry, IMainServices& services) {
  // The main window is the QObject parent, so Qt deletes the commands object together with that
  // window.
  auto* tools = new TToolCommands(services, services.MainWindow());

  TPanelDecl& panel = registry.Panel(QStringLiteral("PanelDebug"));
  // Caption, area and size are defaults only for a panel the shell has not described. The factory
  // is replaced every time, so the panel's content always comes from CreatePanel.
  if (panel.caption.isEmpty()) {
    panel.caption = QStringLiteral("Debug");
    panel.area = TPanelArea::Bottom;
    panel.size = 132;
  }
  panel.factory = [tools](QWidget* parent) { return tools->CreatePanel(parent); };

  RegisterDebugMenu(registry, services, *tools);
  RegisterTidyMenu(registry, *tools);
  RegisterPageView(registry, services);
  RegisterWebSearch(registry, services, *tools);
  Declare(registry, QStringLiteral("actDetectPrograms"), QStringLiteral("Detect Programs"), QString(), {},
          TCommandScope::Global)
      .SetHandler([tools] { tools->DetectPrograms(); });
  // A start-up step: the copies a run that ended abruptly left behind.
  Declare(registry, QStringLiteral("actRemoveLeftCopies"), QStringLiteral("Remove Left Copies"), QString(), {},
          TCommandScope::Global)
      .SetHandler([tools] { tools->RemoveLeftCopies(); });

  TDocumentPreviewHooks& hooks = TMainChildForm::PreviewHooks();
  // The hooks live on TMainChildForm, not on the commands object. The QPointer becomes null when
  // that object is destroyed, and from then on the two hooks do nothing.
  QPointer<TToolCommands> alive(tools);
  hooks.viewClicked = [alive](TMainChildForm& form, TDocumentView view) {
    if (alive)
      alive->ViewClicked(form, view);
  };
  hooks.menuAboutToShow = [alive](TMainChildForm& form, TDocumentView view, QMenu& menu) {
    if (alive)
      alive->FillViewMenu(form, view, menu);
  };
  // Creating the page needs nothing from the commands object, so this hook has no liveness check.
  hooks.createPreviewPage = [](TMainChildForm&, QWidget* parent) -> QWidget* { return new TPreviewPage(parent); };
  // Outside tools are registered last, after the menus and the commands object they use exist.
  RegisterOutsideTools(registry, services, *tools);
  return tools;
}
