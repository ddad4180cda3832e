/*
 * Registers the insert commands and their menus and toolbars with the command registry, and runs
 * them against the active document. An InsertController parented to the main window holds the
 * indent text and the palette colour; each handler reaches it through a QPointer and dispatches on
 * the command's action. Menus, toolbars and entries are added only where the registry does not
 * declare them yet, so the main window's own tables come first and the insert tables fill the
 * gaps. RegisterInsertCommands ends by setting the palette to black and registering the dialog
 * commands.
 */
#include "insert/insertregistration.h"

#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "documents/textdocument.h"
#include "insert/colorwidgets.h"
#include "insert/insertdialogs.h"
#include "insert/inserttexts.h"
#include "platform/commands/commandregistry.h"
#include "platform/widgets/colourdialog.h"
#include "platform/widgets/messagebox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidgetAction>

#include <algorithm>

namespace kx {

namespace {

const QString kPaletteId = QStringLiteral("HTMLColorPalette");

// The handlers' shared state: the indent text and the palette colour. Lives
// as long as the main window.
class InsertController : public QObject {
public:
  // Parented to the main window, so it is deleted with it. The indent text is read once, here.
  InsertController(TCommandRegistry& registry, IMainServices& services)
      : QObject(services.MainWindow()), m_registry(registry), m_services(services),
        m_indent(ReadInsertIndentText(services)) {}

  void run(const TInsertCommand& c) {
    switch (c.action) {
      case TInsertAction::Wrap: return wrap(c.open, c.close);
      case TInsertAction::Replace: return replace(c.open);
      case TInsertAction::LineWise: return lineWise(c);
      case TInsertAction::DocBlock: return docBlock();
      case TInsertAction::HorizontalRule: return replace(HorizontalRuleText(htmlVersion()));
      case TInsertAction::ImportBody: return importBody();
      case TInsertAction::PaletteColor: return replace(colorText(m_palette));
      case TInsertAction::CustomColor: return customColor();
      case TInsertAction::DefaultColor: return setPaletteColor(Qt::black);
      case TInsertAction::ScreenColor: return screenColor();
      case TInsertAction::TagCaseSelection: return tagCaseSelection(tagCaseOf(c));
      case TInsertAction::TagCaseDocument: return tagCaseDocument(tagCaseOf(c));
      // Dialog commands get no handler from RegisterInsertCommands; ProvideInsertDialog sets
      // theirs.
      case TInsertAction::Dialog: return;
    }
  }

  void formatOption(int index) {
    // An index outside the list, such as -1, wraps nothing, but focus still returns to the editor.
    if (index >= 0 && index < FormatOptions().size()) {
      const TFormatOption& option = FormatOptions()[index];
      m_services.WrapSelection(option.open, option.close);
    }
    focusEditor();
  }

  void fontName(const QString& name) {
    replace(name);
    focusEditor();
  }

  void paletteChosen(const QColor& color) {
    // A colour chosen from the palette becomes the palette colour and is inserted in one step.
    setPaletteColor(color);
    replace(colorText(color));
  }

  void setPaletteColor(const QColor& color) {
    m_palette = color;
    const QIcon icon = ColorBarIcon(color);
    // Both colour buttons show the new colour. ClrDefault is checked only for black, whichever
    // path set the colour.
    for (const char* id : {"bColorButton", "bColorButtonX"})
      if (TCommand* command = m_registry.Find(QLatin1String(id))) command->SetIcon(icon);
    if (TCommand* byDefault = m_registry.Find(QStringLiteral("ClrDefault"))) byDefault->SetChecked(color == Qt::black);
  }

private:
  TEditMemo* editor() const {
    TMainChildForm* document = m_services.ActiveDocument();
    return document ? document->EditMemo() : nullptr;
  }

  void focusEditor() {
    if (TEditMemo* e = editor()) e->setFocus();
  }

  void wrap(const QString& open, const QString& close) {
    // Both halves are expanded with the indent text before wrapping.
    m_services.WrapSelection(ExpandIndent(open, m_indent), ExpandIndent(close, m_indent));
    focusEditor();
  }

  void replace(const QString& text) { m_services.MemoInsert(text); }

  void lineWise(const TInsertCommand& c) {
    TEditMemo* e = editor();
    if (!e) return;
    const QString selection = e->selText();
    // With no selection the command wraps its open and close around the caret. Otherwise each
    // selected line is rebuilt with the prefix and suffix.
    if (selection.isEmpty())
      wrap(c.open, c.close);
    else
      replace(ConvertLinesToPhp(selection, c.prefix, c.suffix));
  }

  void docBlock() {
    TEditMemo* e = editor();
    if (!e) return;
    const QString selection = e->selText();
    if (selection.isEmpty()) {
      const TWrapTexts skeleton = DocBlockSkeleton();
      wrap(skeleton.open, skeleton.close);
    } else {
      replace(DocBlockText(selection));
    }
  }

  int htmlVersion() const {
    bool ok = false;
    const int index = m_services.Setting(QStringLiteral("cbVersionHTML")).toInt(&ok);
    return ok ? index : 1;
  }

  // Only red, green and blue go into the text; alpha is dropped.
  static QString colorText(const QColor& color) { return HtmlColorText(color.red(), color.green(), color.blue()); }

  void importBody() {
    if (!editor()) return;
    QWidget* window = m_services.MainWindow();
    const QString path = InsertPrompts().bodyFile(window);
    if (path.isEmpty()) return;
    const TIoResult<QString> tag = ReadBodyTag(path, {});
    // A failed read shows its own error. A read that succeeds but finds no body tag gives an empty
    // value and a separate message.
    if (!tag)
      InsertPrompts().error(window, tag.error);
    else if (tag.value.isEmpty())
      InsertPrompts().error(window, QStringLiteral("No <body> tag where found in ") + path);
    else
      m_services.MemoInsert(tag.value);
  }

  void customColor() {
    const QColor chosen = InsertPrompts().customColor(m_services.MainWindow(), m_palette);
    // An invalid colour means the dialog was cancelled, and the palette stays as it was.
    if (chosen.isValid()) setPaletteColor(chosen);
  }

  // The window gets out of the way while the user picks, and comes back as
  // it was; a cancelled pick inserts nothing.
  void screenColor() {
    if (!editor()) return;
    QPointer<QWidget> window = m_services.MainWindow();
    // The minimized flag is added to the saved state rather than replacing it, so restoring
    // `before` brings back, for example, a maximized window.
    const Qt::WindowStates before = window->windowState();
    window->setWindowState(before | Qt::WindowMinimized);
    // The pick finishes later, when the window or the controller may already be gone, so both are
    // held as QPointers.
    QPointer<InsertController> self = this;
    InsertPrompts().screenColor([self, window, before](std::optional<QColor> color) {
      if (window) {
        window->setWindowState(before);
        window->activateWindow();
      }
      if (self && color) self->replace(colorText(*color));
    });
  }

  // Any open text other than "upper" gives lower case.
  static TTagCase tagCaseOf(const TInsertCommand& c) { return c.open == u"upper" ? TTagCase::Upper : TTagCase::Lower; }

  void tagCaseSelection(TTagCase tagCase) {
    TEditMemo* e = editor();
    if (!e) return;
    const QString selection = e->selText();
    const QString converted = ChangeHtmlTagCase(selection, tagCase);
    // Unchanged text is not replaced, so no edit or undo step is made.
    if (converted != selection) replace(converted);
  }

  // Only the changed part of each line is rewritten, so marks, bookmarks
  // and the lines' own breaks stay as they are.
  void tagCaseDocument(TTagCase tagCase) {
    TEditMemo* e = editor();
    if (!e) return;
    const QString text = e->text();
    const QString converted = ChangeHtmlTagCase(text, tagCase);
    // Nothing to convert: no undo step, and the caret is not moved.
    if (converted == text) return;
    const TBufferCoord caret = e->caretXY();
    {
      TEditorUpdateGuard paint(*e);
      TEditorUndoBlock undo(*e);
      // A change of length replaces the whole text. At equal length the positions of the two texts
      // line up, so offsets from the original text stay valid after each same-length patch.
      if (converted.size() != text.size()) {
        e->setText(converted);
      } else {
        qsizetype i = 0;
        while (i < text.size()) {
          if (text[i] == converted[i]) {
            ++i;
            continue;
          }
          qsizetype lineEnd = i;
          while (lineEnd < text.size() && text[lineEnd] != u'\r' && text[lineEnd] != u'\n') ++lineEnd;
          // From the line end, `last` moves back to the last differing character; it stops no
          // lower than i, which differs. For "<P>x</P>" made lower case, i = 1 and last = 6, so
          // "P>x</P" is replaced by "p>x</p" and i jumps to 8.
          qsizetype last = lineEnd - 1;
          while (text[last] == converted[last]) --last;
          e->setSelection(int(i), int(last + 1));
          e->setSelText(converted.mid(i, last + 1 - i));
          i = lineEnd;
        }
      }
    }
    // The caret is restored clamped, since a whole-text replace may have shortened lines. Line and
    // column are 1-based, and the column may stand one past the line's end.
    const int line = std::clamp(caret.line, 1, e->lineCount());
    const int column = std::clamp(caret.column, 1, int(e->lineText(line).size()) + 1);
    e->setCaretXY({column, line});
  }

  TCommandRegistry& m_registry;
  IMainServices& m_services;
  QString m_indent;
  QColor m_palette = Qt::black;
};

bool holds(const QList<TEntry>& entries, const QString& id) {
  // An entry matches by its own id or by the command it runs.
  for (const TEntry& e : entries)
    if (e.id == id || e.command == id) return true;
  return false;
}

// Places the entries of one menu that nobody placed yet. A menu that already
// has entries (the main window's tables) only gets the missing ones, each
// after the one before it in the layout.
void placeMenu(TCommandRegistry& registry, const TInsertLayout& layout) {
  const QList<TEntry> existing = registry.MenuEntries(layout.parent);
  const bool declared = !existing.isEmpty();
  QString previous;
  int order = 0;
  for (const QString& item : layout.items) {
    // The order advances even for skipped items, so each item keeps the place the layout gives it,
    // 10 apart.
    order += 10;
    if (item.startsWith(u'#')) continue;  // menu widgets are added when the menu opens
    if (item == u"-") {
      // Separators go only into menus that nobody declared; a declared menu keeps its own.
      if (!declared) registry.AddMenuSeparator(layout.parent, order);
      continue;
    }
    const bool subMenu = item.startsWith(u'>');
    // For ">menu=command" the id is the menu part before "=".
    const QString id = subMenu ? item.mid(1).section(u'=', 0, 0) : item;
    if (holds(existing, id)) {
      previous = id;
      continue;
    }
    // In a declared menu a missing entry goes right after its predecessor. An entry with no
    // predecessor, or any entry in a new menu, is placed by order.
    if (declared && !previous.isEmpty()) {
      if (subMenu)
        registry.AddSubMenuAfter(layout.parent, previous, id);
      else
        registry.AddMenuItemAfter(layout.parent, previous, id);
    } else if (subMenu) {
      registry.AddSubMenu(layout.parent, id, order);
    } else {
      registry.AddMenuItem(layout.parent, id, order);
    }
    previous = id;
  }
}

QWidget* makeFormatOptions(QWidget* parent, QPointer<InsertController> controller) {
  auto* box = new QComboBox(parent);
  box->setToolTip(QStringLiteral("Formatting"));
  box->setFixedWidth(110);
  for (const TFormatOption& option : FormatOptions()) box->addItem(option.entry);
  box->setCurrentIndex(0);
  // activated fires even when the same entry is chosen again, so the same formatting can be
  // applied repeatedly.
  QObject::connect(box, &QComboBox::activated, box, [controller](int index) {
    if (controller) controller->formatOption(index);
  });
  return box;
}

QWidget* makeFontBox(QWidget* parent, QPointer<InsertController> controller) {
  auto* box = new QComboBox(parent);
  box->setToolTip(QStringLiteral("Fonts"));
  box->setFixedWidth(150);
  box->addItems(BrowserFontFamilies(QFontDatabase::families()));
  const QString standard = QStringLiteral("Times New Roman");
  // The default font is added at the top when the font list lacks it.
  if (box->findText(standard) < 0) box->insertItem(0, standard);
  box->setCurrentText(standard);
  QObject::connect(box, &QComboBox::activated, box, [controller, box](int) {
    if (controller) controller->fontName(box->currentText());
  });
  return box;
}

void placeToolbar(TCommandRegistry& registry, const TInsertLayout& layout, QPointer<InsertController> controller) {
  const QList<TEntry> existing = registry.ToolbarEntries(layout.parent);
  const bool declared = !existing.isEmpty();
  int order = 0;
  // New toolbar items start after the highest existing order, so they follow the declared ones.
  for (const TEntry& e : existing) order = std::max(order, e.order);
  for (const QString& item : layout.items) {
    order += 10;
    if (item == u"-") {
      if (!declared) registry.AddToolbarSeparator(layout.parent, order);
      continue;
    }
    if (item.startsWith(u'#')) {
      const QString id = item.mid(1);
      // Every widget id other than FormatOptions gets the font box.
      const auto make = id == u"FormatOptions" ? makeFormatOptions : makeFontBox;
      auto factory = [make, controller](QWidget* parent) { return make(parent, controller); };
      // A place the shell reserved for the box gets the box itself.
      if (holds(existing, id))
        registry.SetWidgetFactory(id, factory);
      else
        registry.AddToolbarWidget(layout.parent, id, order, factory, TCommandScope::Document);
      continue;
    }
    if (item.startsWith(u'>')) {
      const QString menu = item.mid(1).section(u'=', 0, 0);
      // The part after "=" is the command the button itself runs; it is empty when there is no
      // "=".
      if (!holds(existing, menu)) registry.AddToolbarMenu(layout.parent, menu, order, item.section(u'=', 1, 1));
      continue;
    }
    if (!holds(existing, item)) registry.AddToolbarItem(layout.parent, item, order);
  }
}

void addPaletteToMenu(QMenu& menu, QPointer<InsertController> controller) {
  // The hook runs on every popup. The object name ensures each menu gets one palette.
  if (menu.findChild<QWidgetAction*>(kPaletteId)) return;
  auto* action = new QWidgetAction(&menu);
  action->setObjectName(kPaletteId);
  auto* palette = new TColorPalette;
  action->setDefaultWidget(palette);
  // The menu is the connection's context, so the lambda, which holds the menu by reference, goes
  // away with the menu.
  QObject::connect(palette, &TColorPalette::colorChosen, &menu, [&menu, controller](const QColor& color) {
    menu.close();
    if (controller) controller->paletteChosen(color);
  });
  const QList<QAction*> actions = menu.actions();
  // The palette goes at the top of the menu, or is appended to an empty one.
  menu.insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
}

}  // namespace

QString ReadInsertIndentText(IMainServices& services) {
  const TIoResult<QString> indent = ReadIndentText(services.ProgramFolder() + QStringLiteral("tab.dat"), {});
  // A failed read only warns; the result's value is returned either way.
  if (!indent) qWarning("Indent text not read: %s", qPrintable(indent.error));
  return indent.value;
}

TInsertPrompts& InsertPrompts() {
  // Built once and returned by reference, so a test can replace the prompts.
  static TInsertPrompts prompts{
      [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Open"), QString(),
            QStringLiteral("HTML Files (*.html *.htm *.xhtml *.shtml *.shtm *.php);;All Files (*)"));
      },
      [](QWidget* parent, const QColor& initial) { return ChooseColour(initial, parent); },
      [] { return ScreenColorPickAvailable(); },
      [](std::function<void(std::optional<QColor>)> done) { StartScreenColorPick(std::move(done)); },
      [](QWidget* parent, const QString& text) {
        PlainMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
      },
  };
  return prompts;
}

void RegisterInsertCommands(TCommandRegistry& registry, IMainServices& services) {
  // A handler that outlives the controller finds the QPointer null and does nothing.
  QPointer<InsertController> controller = new InsertController(registry, services);

  for (const TInsertCommand& c : InsertCommands()) {
    TCommand& command = registry.Command(c.id);
    // An empty caption means the main window declared no such command. Only then do caption,
    // category, shortcut and hidden come from the table; hint and scope are set always.
    if (command.Caption().isEmpty()) {
      command.SetCaption(c.caption).SetCategory(c.category);
      if (!c.shortcut.isEmpty()) command.SetDefaultShortcut(QKeySequence(c.shortcut, QKeySequence::PortableText));
      command.SetHiddenByDefault(c.hidden);
    }
    if (!c.hint.isEmpty()) command.SetHint(c.hint);
    // The selection case command takes Selection scope; every other insert command takes Document
    // scope.
    command.SetScope(c.action == TInsertAction::TagCaseSelection ? TCommandScope::Selection
                                                                 : TCommandScope::Document);
    if (c.action == TInsertAction::DefaultColor) command.SetCheckable(true);
    // The screen pick is hidden where the platform cannot pick from the screen.
    if (c.action == TInsertAction::ScreenColor) command.SetVisible(InsertPrompts().screenPickAvailable());
    if (c.action != TInsertAction::Dialog) {
      // The handler keeps a pointer to the table row, not a copy of it.
      const TInsertCommand* row = &c;
      command.SetHandler([controller, row] {
        if (controller) controller->run(*row);
      });
    }
  }

  for (const TInsertMenu& m : InsertMenus()) {
    TMenuDecl& menu = registry.Menu(m.id);
    if (menu.caption.isEmpty()) {
      menu.caption = m.caption;
      menu.hidden = m.hidden;
      menu.scope = m.id == u"btn_case_sel" ? TCommandScope::Selection : TCommandScope::Document;
    }
  }
  // The palette is put into the colour button's menu each time that menu pops up.
  registry.Menu(QStringLiteral("bColorButton")).popupHooks.push_back([controller](QMenu& menu) {
    addPaletteToMenu(menu, controller);
  });

  const QList<TEntry> bar = registry.MenuEntries(TCommandRegistry::MenuBar);
  int order = 0;
  for (const TEntry& e : bar) order = std::max(order, e.order);
  // Menus missing from the menu bar are appended after its highest order, 10 apart.
  for (const QString& menu : InsertMenuBarMenus())
    if (!holds(bar, menu)) registry.AddSubMenu(TCommandRegistry::MenuBar, menu, order += 10);

  for (const TInsertToolbar& t : InsertToolbars()) {
    TToolbarDecl& toolbar = registry.Toolbar(t.id);
    if (toolbar.caption.isEmpty()) {
      toolbar.caption = t.caption;
      toolbar.visibleByDefault = t.visibleByDefault;
    }
  }
  for (const TInsertLayout& layout : InsertLayout()) {
    if (layout.toolbar)
      placeToolbar(registry, layout, controller);
    else
      placeMenu(registry, layout);
  }
  // Brings the button icons and the ClrDefault check into line with the starting colour.
  controller->setPaletteColor(Qt::black);
  RegisterInsertDialogs(registry, services);
}

void ProvideInsertDialog(TCommandRegistry& registry, IMainServices& services, const QString& dialog,
                         TInsertDialogShow show) {
  for (const TInsertCommand& c : InsertCommands()) {
    if (c.action != TInsertAction::Dialog || c.dialog != dialog) continue;
    const TInsertCommand* row = &c;
    // Each command of this dialog gets its own handler with its own row, and services is captured
    // by reference.
    registry.Command(c.id).SetHandler([&services, row, show] {
      TInsertDialogRequest request{row->id, DialogLaunchOf(*row), {}};
      // The selection is read only when the launch asks for it. Otherwise, or with no document,
      // selectedText stays empty.
      if (request.launch.selection != TDialogLaunch::Selection::None) {
        if (TMainChildForm* document = services.ActiveDocument()) request.selectedText = document->EditMemo()->selText();
      }
      show(request);
    });
  }
}

}  // namespace kx
