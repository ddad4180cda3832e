/*
 * Registers the editing commands that act on the active document window: bookmarks, brace
 * matching, line edits, comments, inline items, case conversion and entity conversion. Each
 * handler goes through bind, which looks the active document up when the command runs, does
 * nothing without one, and afterwards refreshes the editor status and caret. The case and entity
 * items are also placed into menus at fixed positions; an entity item is registered only when the
 * caller supplies its conversion routine.
 */
#include "documents/documentcommands.h"

#include "documents/bracematch.h"
#include "documents/documentmarks.h"
#include "documents/documentpopup.h"
#include "documents/editcommands.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "platform/commands/commandregistry.h"

namespace {

using TConvert = std::function<QString(const QString&)>;

}  // namespace

void RegisterDocumentCommands(TCommandRegistry& registry, IMainServices& services,
                              const TDocumentCommandRoutines& routines) {
  // Captured by pointer: the handlers outlive this function.
  IMainServices* s = &services;
  TCommandRegistry* r = &registry;
  // A command on the active document, which gets the focus back after it.
  auto bind = [r, s](const QString& id, std::function<void(TMainChildForm&)> run) -> TCommand& {
    // The document is looked up when the command fires, not at registration. The TCommand& is
    // returned so callers can chain SetCaption and SetScope.
    return r->Command(id).SetHandler([s, run = std::move(run)] {
      TMainChildForm* form = s->ActiveDocument();
      if (!form)
        return;
      run(*form);
      form->UpdateEditorStatus();
      form->ResetEditorCaret();
    });
  };
  auto editor = [](TMainChildForm& form) -> TEditMemo& { return *form.EditMemo(); };

  // Bookmarks of the toolbar; the keys are the document windows' items.
  for (int n = 0; n <= 9; ++n) {
    // Ten pairs, n from 0 to 9: aBookmarkToogle3 and aBookmarkGoto3 both act on bookmark 3.
    bind(QStringLiteral("aBookmarkToogle%1").arg(n), [n](TMainChildForm& form) { form.Marks()->ToggleBookmark(n); });
    bind(QStringLiteral("aBookmarkGoto%1").arg(n), [n](TMainChildForm& form) { form.Marks()->GotoBookmark(n); });
  }

  // The bool results of the brace searches are not used here.
  bind(QStringLiteral("aSelectMatchingTag"), [](TMainChildForm& form) { form.Braces()->SelectToMatchingBrace(); });
  bind(QStringLiteral("aFindMatchingTag"), [](TMainChildForm& form) { form.Braces()->JumpToMatchingBrace(); });
  bind(QStringLiteral("aSelectAll"), [editor](TMainChildForm& form) { editor(form).selectAll(); });
  bind(QStringLiteral("aDeleteLine"),
       [editor](TMainChildForm& form) { editor(form).runCommand(TEditorKeyCommand::DeleteLine); });
  bind(QStringLiteral("aDeleteEOL"),
       [editor](TMainChildForm& form) { editor(form).runCommand(TEditorKeyCommand::DeleteEndOfLine); });
  // Indenting uses the matcher's indentation unit, unindenting the document's tab width.
  bind(QStringLiteral("aIndent"),
       [editor](TMainChildForm& form) { IndentLines(editor(form), form.Braces()->IndentUnit()); });
  bind(QStringLiteral("aUnindent"),
       [editor](TMainChildForm& form) { UnindentLines(editor(form), form.DocumentSettings().tabWidth); });
  bind(QStringLiteral("aRemoveEmptyLines"), [editor](TMainChildForm& form) { RemoveEmptyLines(editor(form)); });

  // Comments.
  bind(QStringLiteral("aComment"), [editor](TMainChildForm& form) { CommentLines(editor(form)); });
  bind(QStringLiteral("aUnComment"), [](TMainChildForm& form) { form.Popup()->Uncomment(); });
  bind(QStringLiteral("btn_item_php_commentblock"), [editor](TMainChildForm& form) { CommentBlock(editor(form)); });

  // Open File at Cursor and the inline items, whose keys the windows take.
  bind(QStringLiteral("aOpenFileAtCursor"), [](TMainChildForm& form) { form.Popup()->actOpenInclude(); });
  const std::tuple<const char*, bool, bool> inline_items[] = {
      {"aTodoPHP", false, false}, {"aTodoHTML", false, true}, {"aBugPHP", true, false}, {"aBugHTML", true, true}};
  for (const auto& [id, bug, html] : inline_items)
    bind(QLatin1String(id), [bug = bug, html = html](TMainChildForm& form) { form.Popup()->InlineItem(bug, html); });

  // Change Character Case: case and Capitalize before the tag items.
  struct TCaseItem {
    const char* id;
    const char* caption;
    TConvert convert;
    TCaretAfter caret;
    bool selection;
  };
  // Only Capitalize of the selection moves the caret to the end of the converted text.
  const TCaseItem cases[] = {
      {"MenuItemEditUpperCaseSel", "Uppercase", UpperCaseText, TCaretAfter::Kept, true},
      {"MenuItemEditLowerCaseSel", "Lowercase", LowerCaseText, TCaretAfter::Kept, true},
      {"MenuItemEditCapFirstLetterSel", "Capitalize", CapitalizeText, TCaretAfter::AtEnd, true},
      {"MenuItemEditUpperCaseAll", "Uppercase", UpperCaseText, TCaretAfter::Kept, false},
      {"MenuItemEditLowerCaseAll", "Lowercase", LowerCaseText, TCaretAfter::Kept, false},
      {"MenuItemEditCapFirstLetterAll", "Capitalize", CapitalizeText, TCaretAfter::Kept, false},
  };
  // Counts over both menus: the selection items get positions 1, 2, 3, then order is 3 and a
  // separator goes to position 4; the document items repeat 1, 2, 3 and the separator in their own
  // menu.
  int order = 0;
  for (const TCaseItem& item : cases) {
    const QString id = QLatin1String(item.id);
    // The whole row, with its std::function, is copied into the handler.
    bind(id, [item](TMainChildForm& form) {
      if (item.selection)
        ConvertSelection(*form.EditMemo(), item.convert, item.caret);
      else
        ConvertDocument(*form.EditMemo(), item.convert);
    })
        .SetCaption(QLatin1String(item.caption))
        .SetScope(item.selection ? TCommandScope::Selection : TCommandScope::Document);
    const QString menu = item.selection ? QStringLiteral("btn_case_sel") : QStringLiteral("btn_case_all");
    // Ahead of the tag items the insert commands put there.
    registry.AddMenuItem(menu, id, 1 + (order++ % 3));
    if (order % 3 == 0)
      registry.AddMenuSeparator(menu, 4);
  }

  // Special characters to entities and back, of the selection or the whole
  // document.
  const std::tuple<const char*, const char*, TConvert> entities[] = {
      {"MenuItemHTMLCharsToCode", "Sel", routines.charsToHtmlEntities},
      {"MenuItemHTMLCharsToCode", "All", routines.charsToHtmlEntities},
      {"MenuItemHTMLCodeToChars", "Sel", routines.htmlEntitiesToChars},
      {"MenuItemHTMLCodeToChars", "All", routines.htmlEntitiesToChars},
  };
  for (const auto& [menu, part, convert] : entities) {
    // A missing routine skips both its "Sel" and "All" items.
    if (!convert)
      continue;
    const bool selection = QLatin1String(part) == QLatin1String("Sel");
    // "MenuItemHTMLCharsToCode" with "Sel" gives the id "MenuItemHTMLCharsToCodeSel"; the bare
    // name is the menu the item goes into.
    const QString id = QLatin1String(menu) + QLatin1String(part);
    bind(id, [selection, convert = convert](TMainChildForm& form) {
      if (selection)
        ConvertSelection(*form.EditMemo(), convert, TCaretAfter::AtEnd);
      else
        ConvertDocument(*form.EditMemo(), convert);
    })
        .SetCaption(selection ? QStringLiteral("Selected Text") : QStringLiteral("Entire Document"))
        .SetScope(selection ? TCommandScope::Selection : TCommandScope::Document);
    // The selection item sits at 10 and the whole-document item at 20 in that menu.
    registry.AddMenuItem(QLatin1String(menu), id, selection ? 10 : 20);
  }
}
