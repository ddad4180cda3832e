#pragma once
// The categories that snippets and templates share, their file names, and
// how a snippet goes into a document: where its caret marker puts the caret,
// or how it is split around a selection.

#include "documents/highlighterchoice.h"

#include <QString>
#include <QStringList>

namespace kx::library {

// The 13 categories in their order: "General", "PHP", ..., "Ruby".
inline constexpr int kCategoryCount = 13;
QString CategoryCaption(int category);
// The file key: the caption in lower case, "csharp" for "C#".
QString CategoryKey(int category);
// The category whose caption is `text` in any letter case; -1 for none.
int CategoryOfText(const QString &text);
// The highlighter the snippet dialog colours a body of the category with.
TSyntaxItem CategoryBodySyntax(int category);

// "snippets_" + key + ".xml" and "templates_" + key + ".xml".
enum class TListKind { Snippets, Templates };
QString CategoryFileName(TListKind kind, int category);

// The caret marker users put in snippets.
inline const char *const kCursorMarker = "[[|]]";

// What a tab in a snippet or template becomes: `width` spaces (at least one)
// when tabs become spaces, else the tab itself.
QString TabText(bool tabsToSpaces, int width);

// How a snippet is inserted.
struct TSnippetInsertion {
    enum class Kind {
        Insert,  // `text` replaces the selection (or goes in at the caret);
                 // the caret ends `caretOffset` characters after its start
        Wrap,    // WrapSelection(text, close): the selection stays between
    };
    Kind kind = Kind::Insert;
    QString text;  // line breaks as CR LF, so offsets count them as two
    QString close;
    int caretOffset = 0;
};

// With a selection, a snippet holding the marker is cut at every marker and
// wrapped around it: the first piece before, the others joined after (tabs
// kept). Otherwise the tabs become `tabText`, every marker is removed, and
// the caret goes where the first marker stood, or to the start.
TSnippetInsertion PlanSnippetInsertion(const QString &content, bool hasSelection, const QString &tabText);

}  // namespace kx::library
