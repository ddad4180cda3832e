/*
 * Styles an editor's text for QScintilla by running a web-language highlighter over each line
 * Scintilla asks for, turning token positions from UTF-16 units into byte offsets and writing one
 * style byte per document byte. Each line's ending range word is kept as its Scintilla line state.
 * onModified tracks how far styling had reached (m_validEnd) and where recent edits end
 * (m_dirtyEnd), so styleText can jump over lines whose state comes out unchanged. Style numbers
 * are group times attribute, shifted past Scintilla's predefined block, and refreshStyles gives
 * each a look, using the inactive attribute for groups outside the paint highlighter's mask. A
 * second highlighter, fed by LineSource, serves the matching and query calls, so their lexing
 * never touches the painting state.
 */
#include "lexer/qsci/webLexQsciLexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstring>

using namespace kx::lexer;
using Base = QsciScintillaBase;

namespace {

// The white space of the language a line is in: what an empty line's break
// is drawn (and named in the status line) with.
TWebLexAttrId whitespaceOf(TWebLexHighlighterType type)
{
  // Every type other than markup, CSS and ES, the PHP types included, falls to the PHP white
  // space.
  switch (type) {
    case whtMarkup: return TWebLexAttrId::MLWhitespace;
    case whtCss: return TWebLexAttrId::CssWhitespace;
    case whtEs: return TWebLexAttrId::EsWhitespace;
    default: return TWebLexAttrId::PhpWhitespace;
  }
}

// Token attributes (the inactive one is only ever a look, never a token's).
constexpr int kTokenAttrs = TWebLexAttrCount - 1;
// Scintilla's predefined styles (default, line numbers, braces, ...).
constexpr int kFirstPredefined = 32;
constexpr int kPredefinedCount = 8;

// Types below whtPhpInMarkup are their own group index; all later types fold into group 3, the PHP
// group, which is why kGroupNames has four entries.
int groupOf(TWebLexHighlighterType type) { return type < whtPhpInMarkup ? type : 3; }

// Style -> (group, attribute); false for styles the lexer does not use.
bool styleParts(int style, int& group, int& attr)
{
  // Inverse of styleFor: styles 32 to 39 belong to Scintilla, and styles above them are shifted
  // down by kPredefinedCount, so style 40 gives raw 32.
  if (style >= kFirstPredefined && style < kFirstPredefined + kPredefinedCount)
    return false;
  const int raw = style < kFirstPredefined ? style : style - kPredefinedCount;
  // Raw numbers past the last group's attributes are never produced by styleFor.
  if (raw < 0 || raw >= TWebLexQsciLexer::kGroupCount * kTokenAttrs)
    return false;
  group = raw / kTokenAttrs;
  attr = raw % kTokenAttrs;
  return true;
}

bool groupActive(TWebLexHighlighterTypes mask, int group)
{
  // A group below 3 equals its type, so it tests that type's bit directly; the PHP group counts as
  // active when any PHP type bit is set.
  return group < 3 ? (mask >> group & 1) != 0 : (mask & whtPhpTypes) != 0;
}

// Indexed by the group from styleParts, so the order must follow groupOf.
const char* const kGroupNames[] = {"markup", "CSS", "JavaScript", "PHP"};

// One UTF-16 unit per character (two for characters past U+FFFF), each with
// the byte offset it starts at; an invalid byte is one U+FFFD. Returns
// whether units and bytes coincide (then no offsets are written).
bool decodeUnits(const char* p, int len, bool utf8, std::u16string& wide, std::vector<int>* offsets)
{
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  int i = 0;
  if (utf8)
    while (i < len && b[i] < 0x80)
      ++i;
  // Not UTF-8, or pure ASCII: each byte widens to one unit and offsets is left as it was, so
  // callers must check the result before reading offsets.
  if (!utf8 || i == len) {
    wide.resize(static_cast<size_t>(len));
    for (int k = 0; k < len; ++k)
      wide[static_cast<size_t>(k)] = b[k];
    return true;
  }
  // Never more units than bytes: room for all at once, no growing copies
  // of a long line.
  wide.reserve(static_cast<size_t>(len));
  wide.resize(static_cast<size_t>(i));
  for (int k = 0; k < i; ++k)
    wide[static_cast<size_t>(k)] = b[k];
  if (offsets) {
    // One extra entry for the line-end offset pushed at the end.
    offsets->reserve(static_cast<size_t>(len) + 1);
    offsets->resize(static_cast<size_t>(i));
    for (int k = 0; k < i; ++k)
      (*offsets)[static_cast<size_t>(k)] = k;
  }
  // Checks that the k-th byte after the lead exists within len and is a continuation byte.
  auto cont = [&](int k) { return i + k < len && (b[i + k] & 0xC0) == 0x80; };
  while (i < len) {
    const unsigned char c = b[i];
    char32_t cp = 0xFFFD;
    int n = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
      cp = char32_t((c & 0x1F) << 6 | (b[i + 1] & 0x3F));
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
      const char32_t v = char32_t((c & 0x0F) << 12 | (b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F));
      // Overlong three-byte forms and surrogate code points become U+FFFD, consuming one byte.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        n = 3;
      }
    } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      const char32_t v = char32_t((c & 0x07) << 18 | (b[i + 1] & 0x3F) << 12 | (b[i + 2] & 0x3F) << 6 |
                                  (b[i + 3] & 0x3F));
      // An F4 lead can still encode values above U+10FFFF, which this range check rejects.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        n = 4;
      }
    }
    // Surrogate pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200
    // gives 0xDE00; both units share the character's byte offset.
    if (cp >= 0x10000) {
      wide.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      wide.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      if (offsets) {
        offsets->push_back(i);
        offsets->push_back(i);
      }
    } else {
      wide.push_back(char16_t(cp));
      if (offsets)
        offsets->push_back(i);
    }
    // An invalid byte advances by one, so the following byte is tried again as a lead.
    i += n;
  }
  // Final entry len lets offsets[units] give the byte where the text ends.
  if (offsets)
    offsets->push_back(len);
  return false;
}

}  // namespace

// The editor's lines for the searches: start ranges come from the line
// states, styling first what Scintilla has not styled yet.
class TWebLexQsciLexer::LineSource : public TWebLexLineSource {
public:
  explicit LineSource(TWebLexQsciLexer& lexer) : m_lexer(lexer) {}
  int LineCount() override { return m_lexer.m_editor ? int(m_lexer.sci(Base::SCI_GETLINECOUNT)) : 0; }
  std::u16string_view LineText(int line) override
  {
    const long start = m_lexer.sci(Base::SCI_POSITIONFROMLINE, line);
    const long end = m_lexer.sci(Base::SCI_GETLINEENDPOSITION, line);
    const auto* p = reinterpret_cast<const char*>(m_lexer.sci(Base::SCI_GETRANGEPOINTER, start, end - start));
    // The returned view points into m_text, so it stays valid only until the next LineText call.
    decodeUnits(p, int(end - start), m_lexer.sci(Base::SCI_GETCODEPAGE) == Base::SC_CP_UTF8, m_text, nullptr);
    return m_text;
  }
  uint32_t LineStartRange(int line) override
  {
    if (line <= 0)
      return m_lexer.m_paint->ResetRangeValue();
    // Line states are written only by styleText, so the previous line must be styled before its
    // state is read.
    m_lexer.ensureStyled(line - 1);
    return uint32_t(m_lexer.sci(Base::SCI_GETLINESTATE, line - 1));
  }

private:
  TWebLexQsciLexer& m_lexer;
  std::u16string m_text;
};

TWebLexQsciLexer::TWebLexQsciLexer(QsciScintilla* editor, TWebLexStyleModel* model)
    : QsciLexerCustom(editor), m_editor(editor), m_model(model)
{
  // Two separate clones: m_paint carries the styling range and active mask, and m_search is free
  // to be repositioned by queries.
  m_paint = CloneWebLexHighlighter(model->highlighter());
  m_search = CloneWebLexHighlighter(model->highlighter());
  m_languageName = QByteArray::fromStdString(m_paint->GetLanguageName());
  if (model->activeHighlighterSwitch())
    m_paint->SetActiveHighlighterSwitch(true);
  m_lines = std::make_unique<LineSource>(*this);
  // Forced, because m_looks starts empty and every style must be sent once.
  refreshStyles(true);

  connect(model, &TWebLexStyleModel::optionsChanged, this, &TWebLexQsciLexer::applyOptions);
  connect(model, &TWebLexStyleModel::stylesChanged, this, [this] { refreshStyles(); });
  connect(model, &TWebLexStyleModel::activeHighlighterSwitchChanged, this, &TWebLexQsciLexer::onActiveSwitch);
  connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            onModified(position, type, length);
          });
  connect(editor, &QsciScintilla::cursorPositionChanged, this, [this] {
    if (m_model && m_model->activeHighlighterSwitch())
      updateActiveHighlighter();
  });
  // Attached last, once styles and connections are in place.
  editor->setLexer(this);
}

// The editor holds its lexer through a guarded pointer, and as the editor's
// child this may be deleted while the editor is half destroyed: leave it be.
TWebLexQsciLexer::~TWebLexQsciLexer() = default;

long TWebLexQsciLexer::sci(unsigned int msg, unsigned long w, long l) const
{
  // No null check here; every caller tests m_editor first.
  return m_editor->SendScintilla(msg, w, l);
}

int TWebLexQsciLexer::styleFor(TWebLexHighlighterType type, TWebLexAttrId attr)
{
  // Example: raw numbers below 32 are used as they are, and raw 32 becomes style 40, stepping over
  // Scintilla's block.
  const int raw = groupOf(type) * kTokenAttrs + static_cast<int>(attr);
  return raw < kFirstPredefined ? raw : raw + kPredefinedCount;
}

const char* TWebLexQsciLexer::language() const { return m_languageName.constData(); }

QString TWebLexQsciLexer::attributeName(int style) const
{
  int group = 0, attr = 0;
  if (!m_model || !styleParts(style, group, attr))
    return {};
  // The name depends only on the attribute, so the same attribute in any group gives the same
  // name; description adds the group.
  return QString::fromStdString(m_model->engine().Attr(static_cast<TWebLexAttrId>(attr)).Name());
}

QString TWebLexQsciLexer::description(int style) const
{
  int group = 0, attr = 0;
  if (!m_model || !styleParts(style, group, attr))
    return {};
  return attributeName(style) + QStringLiteral(" (") + QLatin1String(kGroupNames[group]) + QLatin1Char(')');
}

void TWebLexQsciLexer::refreshStyles(bool force)
{
  if (!m_model)
    return;
  TWebLexEngine& engine = m_model->engine();
  const QColor fore = m_model->editorForeground();
  const QColor back = m_model->editorBackground();
  const QFont base = m_model->font();
  const TWebLexHighlighterTypes mask = m_paint->ActiveTypes();
  const TWebLexAttribute& inactive = engine.Attr(TWebLexAttrId::Inactive);
  // Only changed defaults are sent unless forced.
  if (force || defaultColor() != fore)
    setDefaultColor(fore);
  if (force || defaultPaper() != back)
    setDefaultPaper(back);
  if (force || defaultFont() != base)
    setDefaultFont(base);
  // All 256 styles, matching styleBitsNeeded of 8.
  for (int style = 0; style < 256; ++style) {
    int group = 0, attr = 0;
    if (!styleParts(style, group, attr))
      continue;
    const TWebLexAttribute& a =
        groupActive(mask, group) ? engine.Attr(static_cast<TWebLexAttrId>(attr)) : inactive;
    Look look;
    // A colour of kind None takes the editor's own colour.
    look.fore = TWebLexStyleModel::toQColor(a.Foreground(), fore);
    look.back = TWebLexStyleModel::toQColor(a.Background(), back);
    look.fontStyle = a.Style();
    look.font = base;
    look.font.setBold(a.Style() & fsBold);
    look.font.setItalic(a.Style() & fsItalic);
    look.font.setUnderline(a.Style() & fsUnderline);
    look.font.setStrikeOut(a.Style() & fsStrikeOut);
    // m_looks holds what was last sent, so unchanged styles are not re-sent to Scintilla.
    Look& cur = m_looks[static_cast<size_t>(style)];
    if (force || cur.fore != look.fore)
      setColor(look.fore, style);
    if (force || cur.back != look.back)
      setPaper(look.back, style);
    if (force || cur.fontStyle != look.fontStyle || cur.font != look.font)
      setFont(look.font, style);
    cur = look;
  }
}

void TWebLexQsciLexer::applyOptions()
{
  if (!m_model)
    return;
  // Both highlighters get the options, so queries lex the same dialect as painting; token
  // boundaries may change, hence the full restyle.
  CopyWebLexOptions(m_model->highlighter(), *m_paint);
  CopyWebLexOptions(m_model->highlighter(), *m_search);
  restyleAll();
}

void TWebLexQsciLexer::restyleAll()
{
  // Clears skip tracking, then moves Scintilla's styled end back to 0 so painting asks for every
  // line again.
  m_validEnd = 0;
  m_dirtyEnd = -1;
  if (!m_editor)
    return;
  sci(Base::SCI_STARTSTYLING, 0, 0);
  m_editor->viewport()->update();
}

// Becoming an editor's lexer again (QsciScintilla::setLexer) clears the
// document's styles but not its line states: nothing styled so far may be
// skipped.
void TWebLexQsciLexer::setEditor(QsciScintilla* editor)
{
  QsciLexerCustom::setEditor(editor);
  m_validEnd = 0;
  m_dirtyEnd = -1;
}

void TWebLexQsciLexer::onActiveSwitch(bool on)
{
  // refreshStyles rereads the active mask from m_paint after the switch and any caret update.
  m_paint->SetActiveHighlighterSwitch(on);
  if (on)
    updateActiveHighlighter();
  refreshStyles();
}

void TWebLexQsciLexer::onModified(int position, int type, int length)
{
  // An editor may hear of changes only before they happen (not after):
  // the same positions and lengths, so follow whichever it hears of.
  if (!(type & (Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT | Base::SC_MOD_BEFOREINSERT |
                Base::SC_MOD_BEFOREDELETE)) ||
      !m_editor)
    return;
  // Events after the change are delivered only when their mask bit is set; otherwise the
  // before-events are followed, so one change is never counted twice.
  const bool afterwards = sci(Base::SCI_GETMODEVENTMASK) & Base::SC_MOD_INSERTTEXT;
  const bool inserted = type & (afterwards ? Base::SC_MOD_INSERTTEXT : Base::SC_MOD_BEFOREINSERT);
  const bool deleted = type & (afterwards ? Base::SC_MOD_DELETETEXT : Base::SC_MOD_BEFOREDELETE);
  if (inserted) {
    // Example: validEnd 100, insert 5 at 40: validEnd becomes 105, and dirtyEnd becomes at least
    // 45.
    if (m_validEnd > position)
      m_validEnd += length;
    if (m_dirtyEnd > position)
      m_dirtyEnd += length;
    m_dirtyEnd = std::max<long>(m_dirtyEnd, long(position) + length);
  } else if (deleted) {
    // Example: validEnd 100, delete 30 at 80: max(80, 70) gives 80, because positions inside the
    // deleted text collapse to its start.
    if (m_validEnd > position)
      m_validEnd = std::max<long>(position, m_validEnd - length);
    if (m_dirtyEnd > position)
      m_dirtyEnd = std::max<long>(position, m_dirtyEnd - length);
    // The deletion point itself is now an edit.
    m_dirtyEnd = std::max<long>(m_dirtyEnd, position);
  }
}

void TWebLexQsciLexer::decodeLine(const char* bytes, int length)
{
  // When m_ascii is true, m_offsets is stale and unit indexes are used as byte offsets.
  m_ascii = decodeUnits(bytes, length, m_utf8, m_wide, &m_offsets);
}

void TWebLexQsciLexer::styleText(int start, int end)
{
  if (!m_editor)
    return;
  m_utf8 = sci(Base::SCI_GETCODEPAGE) == Base::SC_CP_UTF8;
  const long docLength = sci(Base::SCI_GETLENGTH);
  // A negative end, or one past the document, means the document end.
  const long stop = (end < 0 || end > docLength) ? docLength : end;
  const int lineCount = int(sci(Base::SCI_GETLINECOUNT));
  // Lexing always restarts at a line start, since state is kept only per line.
  int line = int(sci(Base::SCI_LINEFROMPOSITION, std::max(start, 0)));
  long pos = sci(Base::SCI_POSITIONFROMLINE, line);
  uint32_t range = line == 0 ? m_paint->ResetRangeValue() : uint32_t(sci(Base::SCI_GETLINESTATE, line - 1));
  // SETSTYLINGEX writes from here and advances one style byte per byte.
  sci(Base::SCI_STARTSTYLING, pos, 0);
  const TWebLexInstance& in = m_paint->Instance();
  while (line < lineCount && pos < stop) {
    const long textEnd = sci(Base::SCI_GETLINEENDPOSITION, line);
    const long next = line + 1 < lineCount ? sci(Base::SCI_POSITIONFROMLINE, line + 1) : docLength;
    // length includes the line break; only textLength bytes are decoded and lexed.
    const int length = int(next - pos);
    const int textLength = int(textEnd - pos);
    const auto* bytes = reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, pos, length));
    decodeLine(bytes, textLength);
    m_styles.resize(length);
    char* styles = m_styles.data();
    m_paint->SetRange(range);
    m_paint->SetLine(m_wide, line);
    // Starts as the white space of the line's starting language, so an empty line's break gets
    // that style.
    int lastStyle = styleFor(in.curType, whitespaceOf(in.curType));
    const int units = int(m_wide.size());
    for (; !m_paint->GetEol(); m_paint->Next()) {
      const int style = styleFor(in.curType, TWebLexEngine::KindAttrId(in.tokenKind, in.cssRulesetWhitespace));
      int from = int(in.tokenPos);
      // The token end is clamped to the decoded units.
      int to = std::min(int(in.run), units);
      if (!m_ascii) {
        // from is clamped to units, so the index stays within the units+1 offsets.
        from = m_offsets[size_t(std::min(from, units))];
        to = m_offsets[size_t(to)];
      }
      if (to > from)
        std::memset(styles + from, style, size_t(to - from));
      lastStyle = style;
    }
    // The line break takes the style the line ends in.
    if (length > textLength)
      std::memset(styles + textLength, lastStyle, size_t(length - textLength));
    m_editor->SendScintilla(Base::SCI_SETSTYLINGEX, static_cast<unsigned long>(length),
                            static_cast<const char*>(styles));
    const uint32_t newRange = m_paint->GetRange();
    const uint32_t oldRange = uint32_t(sci(Base::SCI_GETLINESTATE, line));
    // The old state is read before it is overwritten, because the skip test below compares against
    // it.
    if (newRange != oldRange)
      sci(Base::SCI_SETLINESTATE, line, long(qint32(newRange)));
    ++m_linesLexed;
    range = newRange;
    pos = next;
    ++line;
    // Past every edit, a line that ends as it did before leaves the lines
    // after it as they were, up to where styling had reached.
    if (newRange == oldRange && next > m_dirtyEnd && next < m_validEnd) {
      line = int(sci(Base::SCI_LINEFROMPOSITION, m_validEnd));
      pos = sci(Base::SCI_POSITIONFROMLINE, line);
      // When m_validEnd lies in the line just reached, nothing can be skipped, and lexing simply
      // goes on from next.
      if (pos <= next) {
        line = int(sci(Base::SCI_LINEFROMPOSITION, next));
        pos = next;
        continue;
      }
      // The resume line's previous state is stored, since that line was styled before; styling
      // restarts at pos, and every edit now lies behind.
      range = uint32_t(sci(Base::SCI_GETLINESTATE, line - 1));
      sci(Base::SCI_STARTSTYLING, pos, 0);
      m_dirtyEnd = -1;
    }
  }
  // Example: validEnd 500 and a pass ending at 300 leaves 500.
  m_validEnd = std::max(m_validEnd, pos);
  // Styled through the last edit (a text loaded whole ends at the document's
  // end): the next edit may again stop where the states settle.
  if (m_dirtyEnd >= 0 && pos >= m_dirtyEnd)
    m_dirtyEnd = -1;
}

void TWebLexQsciLexer::ensureStyled(int line)
{
  if (!m_editor)
    return;
  const int lineCount = int(sci(Base::SCI_GETLINECOUNT));
  if (line >= lineCount)
    line = lineCount - 1;
  // Target is the next line's start, or the document end for the last line.
  const long target = line + 1 < lineCount ? sci(Base::SCI_POSITIONFROMLINE, line + 1) : sci(Base::SCI_GETLENGTH);
  const long styled = sci(Base::SCI_GETENDSTYLED);
  // GETENDSTYLED may fall mid-line; styleText backs up to that line's start.
  if (styled < target)
    styleText(int(styled), int(target));
}

TWebLexLineSource& TWebLexQsciLexer::lineSource() { return *m_lines; }

TSynPoint TWebLexQsciLexer::caretPoint() const
{
  if (!m_editor)
    return {1, 1};
  const long pos = sci(Base::SCI_GETCURRENTPOS);
  const int line = int(sci(Base::SCI_LINEFROMPOSITION, pos));
  const long start = sci(Base::SCI_POSITIONFROMLINE, line);
  const auto* p = reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, start, pos - start));
  std::u16string units;
  decodeUnits(p, int(pos - start), sci(Base::SCI_GETCODEPAGE) == Base::SC_CP_UTF8, units, nullptr);
  // Example: a caret after a two-byte "é" decodes to 1 unit, giving column 2.
  return {int(units.size()) + 1, line + 1};
}

int TWebLexQsciLexer::matchingToken(TSynPoint pos, std::span<const TSynTokenMatch> pairs, TSynTokenMatched& matched)
{
  if (!m_editor)
    return tmrNone;
  return GetMatchingTokenEx(*m_search, *m_lines, pos, pairs, matched);
}

int TWebLexQsciLexer::matchingTag(TSynPoint pos, TSynTokenMatched& matched)
{
  if (!m_editor)
    return tmrNone;
  return GetMatchingTagEx(*m_search, *m_lines, pos, matched);
}

int TWebLexQsciLexer::matchingTokenAt(TSynPoint pos, std::span<const TSynTokenMatch> pairs, TSynTokenMatched& matched)
{
  if (!m_editor)
    return tmrNone;
  return GetMatchingToken(*m_search, *m_lines, pos, pairs, matched);
}

const TWebLexBase& TWebLexQsciLexer::scanLine(int line, const std::function<bool(const TWebLexBase&)>& visit)
{
  // Out of range: the search lexer is returned standing wherever it last stopped.
  if (!m_editor || line < 0 || line >= m_lines->LineCount())
    return *m_search;
  // LineStartRange styles earlier lines first when their states are not yet written.
  m_search->SetRange(m_lines->LineStartRange(line));
  for (m_search->SetLine(m_lines->LineText(line), line); !m_search->GetEol(); m_search->Next())
    if (!visit(*m_search))
      break;
  return *m_search;
}

TWebLexHighlighterTypes TWebLexQsciLexer::highlighterTypesAtPoint(TSynPoint pos)
{
  if (!m_editor)
    return 0;
  return GetHighlighterTypesAtPoint(*m_search, *m_lines, pos);
}

TWebLexHighlighterTypes TWebLexQsciLexer::highlighterTypesAtCaret() { return highlighterTypesAtPoint(caretPoint()); }

TWebLexHighlighterTypes TWebLexQsciLexer::updateActiveHighlighter()
{
  const TWebLexHighlighterTypes types = highlighterTypesAtCaret();
  // No types at the caret leaves the mask alone; a change only recolours, since style numbers stay
  // per group and no relexing is needed.
  if (m_model && m_model->activeHighlighterSwitch() && types != 0 && types != m_paint->ActiveTypes()) {
    m_paint->SetActiveTypes(types);
    refreshStyles();
  }
  return types;
}
