/*
 * Parses a text list of code templates and replaces the word left of the caret in attached editors
 * with the template of that name. ParseTemplateList turns "[name | comment]" header lines and the
 * lines after them into templates whose text is joined with CR LF. The expander holds those
 * templates and a list of editors, each with a key-down hook that catches Ctrl+J and calls
 * ExecuteAtCaret. ExecuteAtCaret cuts the token out with TemplateTokenAt, and ExpandToken looks it
 * up with Find, indents the later lines like the caret line, turns the first "|" into the caret
 * target, and replaces the token in one undo block.
 */
#include "documents/templateexpander.h"

#include "documents/editmemo.h"

#include <QKeyEvent>

namespace {

// Any code unit at or below 32 (space, tab, control characters) ends a token, as does any
// character of endOfToken.
bool endsToken(QChar c, const QString& endOfToken) { return c.unicode() <= 32 || endOfToken.contains(c); }

// Empty lines before the first line with text are no part of a template.
QStringList bodyLines(const QString& text) {
  // CR LF becomes LF before splitting, so bodies joined with CR LF by ParseTemplateList split back
  // into their lines; the size check keeps one line even when every line is empty.
  QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
  while (lines.size() > 1 && lines.first().isEmpty())
    lines.removeFirst();
  return lines;
}

}  // namespace

// Lines before the first "[" line belong to no template and are ignored, because open is still
// false.
TCodeTemplateList ParseTemplateList(const QStringList& lines) {
  TCodeTemplateList templates;
  QStringList body;
  bool open = false;
  TCodeTemplate current;
  // Appends the pending template only once a header has opened one; it runs at each new header and
  // once after the loop, so the last template is kept too.
  auto finish = [&] {
    if (!open)
      return;
    current.text = body.join(QStringLiteral("\r\n"));
    templates << current;
  };
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1Char('['))) {
      finish();
      open = true;
      body.clear();
      current = {};
      // The name runs from after "[" to the first blank, then spaces, one optional "|" and more
      // spaces are skipped and a trailing "]" is cut: "[fori | for loop]" gives name "fori" and
      // description "for loop".
      qsizetype at = 1;
      while (at < line.size() && line[at].unicode() > 32)
        ++at;
      current.name = line.mid(1, at - 1);
      while (at < line.size() && line[at] == QLatin1Char(' '))
        ++at;
      if (at < line.size() && line[at] == QLatin1Char('|'))
        ++at;
      while (at < line.size() && line[at] == QLatin1Char(' '))
        ++at;
      QString comment = line.mid(at);
      if (comment.endsWith(QLatin1Char(']')))
        comment.chop(1);
      current.description = comment;
    } else if (open) {
      // Empty lines before the body's first text line are dropped; empty lines after it, trailing
      // ones included, are kept.
      if (!body.isEmpty() || !line.isEmpty())
        body << line;
    }
  }
  finish();
  return templates;
}

QString TemplateTokenAt(const QString& line, int caretColumn, const QString& endOfToken) {
  // Scans leftward from the caret and stops at a token-ending character (the token starts after
  // it) or takes a "<" just before the current character along. For "  x.foo" with caret column 8,
  // end is 7, the scan stops at "." at index 3, and the result is "foo"; with no ending character
  // the token starts at 0.
  const int end = caretColumn - 1;  // characters left of the caret
  if (end < 0 || end > line.size())
    return {};
  int start = 0;
  for (int j = end - 1; j >= 0; --j) {
    if (endsToken(line[j], endOfToken)) {
      start = j + 1;
      break;
    }
    if (j >= 1 && line[j - 1] == QLatin1Char('<')) {
      start = j - 1;
      break;
    }
  }
  return line.mid(start, end - start);
}

TCodeTemplateExpander::TCodeTemplateExpander(QObject* parent) : QObject(parent) {}

TCodeTemplateExpander::~TCodeTemplateExpander() {
  // Walks a copy, because RemoveEditor removes entries from m_attached while the loop runs.
  const QList<Attached> attached = m_attached;
  for (const Attached& a : attached)
    RemoveEditor(a.editor);
}

void TCodeTemplateExpander::SetTemplates(const TCodeTemplateList& templates) { m_templates = templates; }

void TCodeTemplateExpander::SetEditor(TEditMemo* editor) {
  // Setting the same editor again does nothing; otherwise the previous main editor loses its hook
  // and connection before the new one is added.
  if (m_editor == editor)
    return;
  if (m_editor)
    RemoveEditor(m_editor);
  m_editor = editor;
  if (editor)
    AddEditor(editor);
}

void TCodeTemplateExpander::AddEditor(TEditMemo* editor) {
  // Editors() leaves out destroyed editors, so the same live editor is never hooked twice.
  if (!editor || Editors().contains(editor))
    return;
  // Only Ctrl+J, with the keypad flag ignored, is handled; any other modifier such as Shift makes
  // the hook return false.
  const int hook = editor->addKeyDownHook([this, editor](QKeyEvent& key) {
    // The code-template command: Ctrl+J.
    if (key.key() != Qt::Key_J || (key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
      return false;
    ExecuteAtCaret(*editor);
    return true;
  });
  m_attached.append({editor, hook});
  connect(editor, &QObject::destroyed, this, [this, editor] {
    // A destroyed editor's hook cannot be removed, so only its entry is dropped, together with any
    // entry whose pointer has already become null.
    m_attached.removeIf([editor](const Attached& a) { return a.editor.isNull() || a.editor == editor; });
  });
}

void TCodeTemplateExpander::RemoveEditor(TEditMemo* editor) {
  // Only the first matching entry is removed; for a null editor that is the first entry whose
  // pointer has gone null, and no editor is touched.
  for (qsizetype i = 0; i < m_attached.size(); ++i) {
    if (m_attached[i].editor != editor)
      continue;
    if (editor) {
      editor->removeKeyDownHook(m_attached[i].hook);
      // Removes every connection from the editor to this object, the destroyed handler included.
      disconnect(editor, nullptr, this, nullptr);
    }
    m_attached.removeAt(i);
    break;
  }
  if (m_editor == editor)
    m_editor = nullptr;
}

QList<TEditMemo*> TCodeTemplateExpander::Editors() const {
  QList<TEditMemo*> editors;
  for (const Attached& a : m_attached)
    if (a.editor)
      editors << a.editor;
  return editors;
}

void TCodeTemplateExpander::ExecuteAtCaret(TEditMemo& editor) {
  const QString line = editor.currentLineText();
  const int caret = editor.caretX();
  // The caret column is 1-based, so a caret beyond the line's end expands nothing.
  if (caret - 1 > line.size())
    return;
  ExpandToken(TemplateTokenAt(line, caret, EndOfTokenChr), editor);
}

const TCodeTemplate* TCodeTemplateExpander::Find(const QString& token) const {
  // Scanning from the end, the first exact name match wins, so the later of two equal names
  // counts. Otherwise a name that begins with the token counts only if it is the sole such name:
  // with "for" and "fori", the token "fo" finds nothing and "fori" finds "fori".
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const TCodeTemplate* prefixed = nullptr;
  int count = 0;
  // From the last: of two equal names the later one counts; of the names
  // that begin with the token the one nearest the start is remembered.
  for (qsizetype i = m_templates.size() - 1; i >= 0; --i) {
    const TCodeTemplate& t = m_templates[i];
    if (t.name.compare(token, cs) == 0)
      return &t;
    if (t.name.startsWith(token, cs)) {
      ++count;
      prefixed = &t;
    }
  }
  return count == 1 ? prefixed : nullptr;
}

bool TCodeTemplateExpander::ExpandToken(const QString& token, TEditMemo& editor) {
  if (token.isEmpty() || editor.isReadOnly() || m_templates.isEmpty())
    return false;
  const TCodeTemplate* found = Find(token);
  if (!found)
    return false;
  const TBufferCoord caret = editor.caretXY();
  // The token's 1-based start column: caret column 8 and token "foo" give 5.
  const int tokenColumn = caret.column - int(token.size());
  QStringList lines = bodyLines(found->text);
  // The lines after the first take the caret line's own indentation (tabs
  // stay tabs); an empty line right after an opening brace is the block's
  // body and goes one step deeper.
  const QString line = editor.currentLineText();
  qsizetype blanks = 0;
  // Only blanks left of the token count as indentation, so text between them and the token is not
  // copied.
  while (blanks < tokenColumn - 1 && (line[blanks] == QLatin1Char(' ') || line[blanks] == QLatin1Char('\t')))
    ++blanks;
  const QString indent = line.left(blanks);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // The first line continues where the token stood and gets no indent. For "if (|) {", "", "}"
    // under a caret line indented by one tab, the empty line becomes two tabs and "}" one tab.
    const bool body = lines[i].isEmpty() && lines[i - 1].trimmed().endsWith(QLatin1Char('{'));
    lines[i].prepend(body ? indent + IndentUnit : indent);
  }
  std::optional<TBufferCoord> target;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Only the first "|" of the whole text becomes the caret target, and it is removed. On the
    // first line its column is tokenColumn plus its index, since that line starts at the token:
    // "if (|) {" at column 5 puts the caret at 9. Later lines start at column 1, so index plus 1,
    // counting the indent already prepended.
    const qsizetype bar = lines[i].indexOf(QLatin1Char('|'));
    if (bar < 0)
      continue;
    lines[i].remove(bar, 1);
    target = TBufferCoord{i == 0 ? tokenColumn + int(bar) : int(bar) + 1, caret.line + int(i)};
    break;
  }
  {
    // The inner scope ends both guards, so the replacement and the caret move form one undo step
    // before the method returns.
    TEditorUpdateGuard paint(editor);
    TEditorUndoBlock undo(editor);
    // Selects token.size() characters from the token's start and replaces them; without a "|", the
    // caret stays wherever setSelText leaves it.
    editor.selectFrom({tokenColumn, caret.line}, int(token.size()));
    editor.setSelText(lines.join(QStringLiteral("\r\n")));
    if (target)
      editor.setCaretXY(*target);
  }
  return true;
}
