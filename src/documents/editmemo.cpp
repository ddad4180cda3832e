#include "documents/editmemo.h"

#include "documents/search/textsearch.h"
#include "documents/textdocument.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

using Base = QsciScintillaBase;

bool hasLoneSurrogate(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      return true;
  }
  return false;
}

// UTF-8 for the control. A lone surrogate (possible in a UTF-16 file) is
// kept in the generalised three-byte form, so it survives the round trip.
QByteArray toEditorBytes(QStringView text) {
  if (!hasLoneSurrogate(text))
    return text.toUtf8();
  QByteArray out;
  out.reserve(text.size() * 3);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += text.sliced(i, 2).toUtf8();
      ++i;
    } else if (c.isSurrogate()) {
      const char16_t u = c.unicode();
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += QStringView(&c, 1).toUtf8();
    }
  }
  return out;
}

QString decodeGeneralisedUtf8(const unsigned char* p, long n) {
  QString out;
  out.reserve(n);
  for (long i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += QChar(b);
      ++i;
      continue;
    }
    const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (len == 1 || i + len > n) {
      out += QChar(QChar::ReplacementCharacter);
      ++i;
      continue;
    }
    char32_t code = b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k)
      code = (code << 6) | (p[i + k] & 0x3F);
    if (code > 0xFFFF)
      out += QString::fromUcs4(&code, 1);
    else
      out += QChar(char16_t(code));
    i += len;
  }
  return out;
}

// The control's own accessible interface counts the characters from the
// start of the text to the caret each time the caret or selection moves: in
// a large file every key paid for it. The document editor is described as
// an editable text widget instead.
const char kPlainAccessible[] = "kxPlainAccessible";

QAccessibleInterface* editorAccessible(const QString&, QObject* object) {
  if (object && object->isWidgetType() && object->property(kPlainAccessible).toBool())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
  return nullptr;
}

TEditorCommand commandOf(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TEditorCommand::LineBreak;
    case Qt::Key_Backspace: return TEditorCommand::DeleteLastChar;
    case Qt::Key_Delete: return TEditorCommand::DeleteChar;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TEditorCommand::Tab;
    default: break;
  }
  const bool typed = !e.text().isEmpty() && e.text().at(0).isPrint() &&
                     !(e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  return typed ? TEditorCommand::Char : TEditorCommand::Other;
}

}  // namespace

TEditMemo::TEditMemo(QWidget* parent) : QObject(parent), m_sci(new QsciScintilla(parent)) {
  // Asked before the control's own factory (installed with the first control).
  static const bool plainAccessible = [] {
    QAccessible::installFactory(editorAccessible);
    return true;
  }();
  m_sci->setProperty(kPlainAccessible, plainAccessible);
  m_sci->setUtf8(true);
  sci(Base::SCI_ALLOCATELINECHARACTERINDEX, Base::SC_LINECHARACTERINDEX_UTF16);
  sci(Base::SCI_SETPASTECONVERTENDINGS, 1);
  sci(Base::SCI_SETEOLMODE, Base::SC_EOL_CRLF);
  // No annotations are shown here; the control's default of showing them
  // lays out the changed lines once more on every edit.
  sci(Base::SCI_ANNOTATIONSETVISIBLE, Base::ANNOTATION_HIDDEN);
  m_sci->installEventFilter(this);
  m_sci->viewport()->installEventFilter(this);
  // The control hears of changes before they happen and not after: its
  // accessibility layer counts the characters from the start of the text up
  // to every insertion or deletion it is told of, which in a large file made
  // each key cost as much as reading the whole text. Everyone here follows
  // the announcements instead (see onModified).
  // The mask lets a change through on any bit it shares: the bits of who
  // made it are left out too.
  sci(Base::SCI_SETMODEVENTMASK,
      Base::SC_MODEVENTMASKALL & ~(Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT | Base::SC_PERFORMED_USER |
                                   Base::SC_PERFORMED_UNDO | Base::SC_PERFORMED_REDO | Base::SC_MULTISTEPUNDOREDO |
                                   Base::SC_LASTSTEPINUNDOREDO | Base::SC_MULTILINEUNDOREDO | Base::SC_STARTACTION));
  connect(m_sci, &QObject::destroyed, this, [this] { m_sci = nullptr; });
  connect(m_sci, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char* text, int length, int linesAdded, int, int, int, int token,
                 int) { onModified(position, type, text, length, linesAdded, token); });
  connect(m_sci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { emit statusChanged(); });
  connect(m_sci, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] { emit modifiedChanged(true); });
  connect(m_sci, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
    if (!m_forcedModified)
      emit modifiedChanged(false);
  });
}

TEditMemo::~TEditMemo() {
  if (!m_sci)
    return;
  m_sci->removeEventFilter(this);
  m_sci->viewport()->removeEventFilter(this);
  if (!m_sci->parent())
    delete m_sci;
}

QWidget* TEditMemo::widget() const { return m_sci; }

long TEditMemo::sci(unsigned int msg, unsigned long wParam, long lParam) const {
  const long result = m_sci->SendScintilla(msg, wParam, lParam);
  // A change announced during the call is done once the call returns.
  if (m_changePending && m_notifying == 0)
    const_cast<TEditMemo*>(this)->finishChange();
  return result;
}

QString TEditMemo::bytesToText(const char* data, long length) const {
  if (length <= 0)
    return {};
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(QByteArrayView(data, length));
  if (!decoder.hasError())
    return text;
  return decodeGeneralisedUtf8(reinterpret_cast<const unsigned char*>(data), length);
}

QString TEditMemo::textRange(long start, long end) const {
  if (end <= start)
    return {};
  const auto* p = reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, start, end - start));
  return bytesToText(p, end - start);
}

int TEditMemo::eolMode() const {
  switch (m_format) {
    case lbfUnix: return Base::SC_EOL_LF;
    case lbfMac: return Base::SC_EOL_CR;
    case lbfUnicode: return m_separatorStandIn == '\r' ? Base::SC_EOL_CR : Base::SC_EOL_LF;
    case lbfWindows: break;
  }
  return Base::SC_EOL_CRLF;
}

QString TEditMemo::toEditorBreaks(const QString& text) const {
  switch (eolMode()) {
    case Base::SC_EOL_LF: return convertLineBreaks(text, lbfUnix);
    case Base::SC_EOL_CR: return convertLineBreaks(text, lbfMac);
    default: return convertLineBreaks(text, lbfWindows);
  }
}

QString TEditMemo::fromEditorBreaks(QString text) const {
  if (m_format == lbfUnicode && m_separatorStandIn)
    text.replace(QLatin1Char(m_separatorStandIn), QChar(kLineSeparator));
  return text;
}

void TEditMemo::loadDocumentText(const QString& text, TLineBreakFormat format) {
  m_format = format;
  m_separatorStandIn = 0;
  QString shown = text;
  if (text.contains(QChar(kLineSeparator))) {
    // The control knows no U+2028 breaks; show them as a break the text
    // lacks so that they can be told apart again.
    if (!text.contains(QLatin1Char('\n')))
      m_separatorStandIn = '\n';
    else if (!text.contains(QLatin1Char('\r')))
      m_separatorStandIn = '\r';
    if (m_separatorStandIn)
      shown.replace(QChar(kLineSeparator), QLatin1Char(m_separatorStandIn));
  }
  loadEditorBytes(toEditorBytes(shown), hasOnlyLineBreaks(shown, eolMode() == Base::SC_EOL_CRLF ? lbfWindows
                                                                : eolMode() == Base::SC_EOL_LF ? lbfUnix
                                                                                                : lbfMac));
}

void TEditMemo::loadDocumentBytes(const QByteArray& utf8, TLineBreakFormat format) {
  static constexpr char kSeparator[] = "\xE2\x80\xA8";
  if (utf8.contains(QByteArrayView(kSeparator, 3))) {
    // U+2028 breaks need the stand-in of loadDocumentText.
    loadDocumentText(QString::fromUtf8(utf8), format);
    return;
  }
  m_format = format;
  m_separatorStandIn = 0;
  loadEditorBytes(utf8, hasOnlyLineBreaks(QByteArrayView(utf8), eolMode() == Base::SC_EOL_CRLF ? lbfWindows
                                                                 : eolMode() == Base::SC_EOL_LF ? lbfUnix
                                                                                                 : lbfMac));
}

void TEditMemo::loadEditorBytes(const QByteArray& bytes, bool uniformBreaks) {
  const bool readOnly = isReadOnly();
  sci(Base::SCI_SETREADONLY, 0);
  sci(Base::SCI_SETUNDOCOLLECTION, 0);
  sci(Base::SCI_CLEARALL);
  sci(Base::SCI_SETEOLMODE, eolMode());
  // Room for the whole text at once: no growing copies of a large file. The
  // control moves its text into a buffer a sixth larger whenever its free
  // room is not more than it needs, and reading the text as one block needs
  // one byte: two spare bytes let the snapshot and the save read it in place.
  sci(Base::SCI_ALLOCATE, static_cast<unsigned long>(bytes.size()) + 2);
  m_loading = true;
  m_sci->SendScintilla(Base::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
  m_loading = false;
  finishChange();
  sci(Base::SCI_SETUNDOCOLLECTION, 1);
  sci(Base::SCI_EMPTYUNDOBUFFER);
  moveCaretToStart();
  sci(Base::SCI_SETREADONLY, readOnly ? 1 : 0);
  m_extraValid = 0;
  m_uniformBreaks = uniformBreaks;
  m_undoDepth = 0;
  m_undoSelections.clear();
  m_stretches.clear();
  m_pendingAfterToken = 0;
  setModified(false);
}

QString TEditMemo::documentText() const {
  const long length = sci(Base::SCI_GETLENGTH);
  const auto* p = reinterpret_cast<const char*>(sci(Base::SCI_GETCHARACTERPOINTER));
  return fromEditorBreaks(bytesToText(p, length));
}

std::shared_ptr<const QByteArray> TEditMemo::utf8Snapshot() const {
  if (auto kept = m_snapshot.lock(); kept && m_snapshotChangeCount == m_changeCount)
    return kept;
  const long length = sci(Base::SCI_GETLENGTH);
  const auto* p = reinterpret_cast<const char*>(sci(Base::SCI_GETCHARACTERPOINTER));
  auto copy = std::make_shared<const QByteArray>(p, length);
  m_snapshot = copy;
  m_snapshotChangeCount = m_changeCount;
  return copy;
}

QString TEditMemo::text() const {
  if (m_uniformBreaks && m_format == lbfWindows)
    return documentText();
  return convertLineBreaks(documentText(), lbfWindows);
}

void TEditMemo::setText(const QString& text) {
  replaceRange(0, sci(Base::SCI_GETLENGTH), text);
  sci(Base::SCI_GOTOPOS, 0);
}

bool TEditMemo::isEmpty() const { return sci(Base::SCI_GETLENGTH) == 0; }

void TEditMemo::setLineBreakFormat(TLineBreakFormat format) {
  m_format = format;
  m_separatorStandIn = format == lbfUnicode ? '\n' : 0;
  sci(Base::SCI_SETEOLMODE, eolMode());
  sci(Base::SCI_CONVERTEOLS, eolMode());
  m_uniformBreaks = true;
}

void TEditMemo::replaceRange(long start, long end, const QString& text) {
  const QByteArray bytes = toEditorBytes(toEditorBreaks(text));
  sci(Base::SCI_SETTARGETRANGE, start, end);
  m_sci->SendScintilla(Base::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
  finishChange();
}

void TEditMemo::onModified(int position, int type, const char* text, int length, int linesAdded, int token) {
  if ((type & Base::SC_MOD_CONTAINER) && m_stretches.contains(token & ~1)) {
    // A step of replaceRanges: its many changes are undone or redone with
    // the reports switched off, and reported as one stretch when the
    // control reaches the step's other end.
    const bool undo = type & Base::SC_PERFORMED_UNDO;
    const bool entering = undo ? (token & 1) : !(token & 1);
    if (!(undo || (type & Base::SC_PERFORMED_REDO)))
      return;
    if (entering) {
      m_stretchMask = sci(Base::SCI_GETMODEVENTMASK);
      sci(Base::SCI_SETMODEVENTMASK, Base::SC_MOD_CONTAINER);
      return;
    }
    sci(Base::SCI_SETMODEVENTMASK, m_stretchMask);
    const TStretch& s = m_stretches[token & ~1];
    if (undo)
      reportStretch(s.first, s.newLength, s.newLines, s.oldLength, s.oldLines, Base::SC_PERFORMED_UNDO);
    else
      reportStretch(s.first, s.oldLength, s.oldLines, s.newLength, s.newLines, Base::SC_PERFORMED_REDO);
    return;
  }
  if (type & Base::SC_MOD_CONTAINER) {
    // A kept selection comes back once the control has finished its undo
    // or redo (it ends both with a bare caret).
    const bool undo = (type & Base::SC_PERFORMED_UNDO) && token % 2 == 0;
    const bool redo = (type & Base::SC_PERFORMED_REDO) && token % 2 == 1;
    if ((undo || redo) && m_undoSelections.contains(token)) {
      m_selectionToRestore = m_undoSelections.value(token);
      QMetaObject::invokeMethod(this, &TEditMemo::restoreUndoSelection, Qt::QueuedConnection);
    }
    return;
  }
  const bool insert = type & Base::SC_MOD_BEFOREINSERT;
  if (!insert && !(type & Base::SC_MOD_BEFOREDELETE))
    return;
  // The change before this one is done by now.
  finishChange();
  ++m_notifying;
  ++m_changeCount;
  // Line starts up to the changed line keep their index corrections.
  const long line = sci(Base::SCI_LINEFROMPOSITION, position);
  m_extraValid = qMin(m_extraValid, int(line) + 1);
  if (insert && m_uniformBreaks && !m_loading) {
    if (text)
      checkInsertedBreaks(QByteArrayView(text, length));
    else {
      m_checkFrom = position;
      m_checkLength = length;
    }
  }
  // The marks of removed lines join the line that stays: its colour is
  // decided again once they are gone.
  if (!insert && (!m_marks.isEmpty() || !m_lineMarkOrder.isEmpty()) &&
      (linesAdded < 0 || sci(Base::SCI_LINEFROMPOSITION, long(position) + length) != line))
    m_marksPending = true;
  --m_notifying;
  if (m_quiet)
    return;
  m_changePending = true;
  if (!m_finishQueued) {
    m_finishQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_finishQueued = false;
          finishChange();
        },
        Qt::QueuedConnection);
  }
}

// Text that arrives with other breaks (a drop, a direct control call) makes
// the index walk every line.
void TEditMemo::checkInsertedBreaks(QByteArrayView inserted) {
  const int mode = eolMode();
  if ((mode != Base::SC_EOL_CR && mode != Base::SC_EOL_CRLF && inserted.contains('\r')) ||
      (mode != Base::SC_EOL_LF && mode != Base::SC_EOL_CRLF && inserted.contains('\n')) ||
      (mode == Base::SC_EOL_CRLF && inserted.size() > 0 &&
       !hasOnlyLineBreaks(QString::fromLatin1(inserted.data(), inserted.size()), lbfWindows)))
    m_uniformBreaks = false;
}

void TEditMemo::finishChange() {
  if (!m_changePending && !m_marksPending)
    return;
  const bool changedText = m_changePending;
  m_changePending = false;
  if (m_checkFrom >= 0) {
    const long from = m_checkFrom;
    const long length = std::min<long>(m_checkLength, m_sci->SendScintilla(Base::SCI_GETLENGTH) - from);
    m_checkFrom = -1;
    if (length > 0 && m_uniformBreaks)
      checkInsertedBreaks(QByteArrayView(
          reinterpret_cast<const char*>(m_sci->SendScintilla(Base::SCI_GETRANGEPOINTER, from, length)), length));
  }
  if (changedText)
    ++m_changeCount;  // no copy taken halfway through the change is kept
  if (m_marksPending) {
    m_marksPending = false;
    updateMarkLines();
  }
  if (changedText)
    emit changed();
}

int TEditMemo::lineOfIndex(int index, int fromLine) const {
  int lo = fromLine, hi = lineCount() - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (lineStartIndex(mid) <= index)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

void TEditMemo::replaceRanges(const QList<TTextReplacement>& ranges) {
  if (ranges.isEmpty())
    return;
  // The indexes ascend: each is reached from the one before when both lie
  // on one line, so that many ranges on one long line cost one walk over it.
  const int lines = lineCount();
  int line0 = 0;
  long fromPosition = 0;
  int fromIndex = 0;
  const auto positionOf = [&](int index) {
    if (line0 + 1 < lines && lineStartIndex(line0 + 1) <= index) {
      line0 = lineOfIndex(index, line0 + 1);
      fromPosition = lineStartPosition(line0);
      fromIndex = lineStartIndex(line0);
    }
    const long lineEnd = lineEndPosition(line0);
    const long position = index <= fromIndex
                              ? fromPosition
                              : sci(Base::SCI_POSITIONRELATIVECODEUNITS, fromPosition, index - fromIndex);
    // Past the line's end: the index points into its break.
    if (position < 0 || position > lineEnd)
      return lineEnd;
    fromPosition = position;
    fromIndex = index;
    return position;
  };
  QList<std::pair<long, long>> spans;
  spans.reserve(ranges.size());
  for (const TTextReplacement& r : ranges) {
    const long start = positionOf(r.start);
    spans.append({start, positionOf(r.end)});
  }
  const long first = spans.first().first;
  const long oldLast = spans.last().second;
  const long oldLines = sci(Base::SCI_LINEFROMPOSITION, oldLast) - sci(Base::SCI_LINEFROMPOSITION, first);
  const long length = sci(Base::SCI_GETLENGTH);
  const long mask = sci(Base::SCI_GETMODEVENTMASK);
  sci(Base::SCI_SETMODEVENTMASK, 0);
  // Marks at both ends of the step in the undo history: undo and redo go
  // through it just as quietly (see onModified).
  const int token = kStretchToken + 2 * (m_nextStretchToken++ % (1 << 20));
  beginUndoBlock();
  sci(Base::SCI_ADDUNDOACTION, token, 0);
  // The ranges of one line go together into one change: the control lays
  // a changed line out again at each change, and many ranges on one long
  // line would cost its length each time. Ranges on other lines stay
  // changes of their own, so that the lines between them keep their marks.
  QList<std::pair<qsizetype, qsizetype>> groups;  // first and last range
  long groupLine = -1;
  for (qsizetype i = 0; i < ranges.size(); ++i) {
    const long startLine = sci(Base::SCI_LINEFROMPOSITION, spans[i].first);
    if (!groups.isEmpty() && startLine == groupLine) {
      groups.last().second = i;
    } else {
      groups.append({i, i});
    }
    groupLine = sci(Base::SCI_LINEFROMPOSITION, spans[i].second);
  }
  // The last group first, so that the positions before it stay valid.
  for (qsizetype g = groups.size() - 1; g >= 0; --g) {
    const auto [firstRange, lastRange] = groups[g];
    QByteArray bytes;
    for (qsizetype i = firstRange; i <= lastRange; ++i) {
      if (i > firstRange)
        bytes.append(reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, spans[i - 1].second,
                                                       spans[i].first - spans[i - 1].second)),
                     spans[i].first - spans[i - 1].second);
      bytes += toEditorBytes(toEditorBreaks(ranges[i].text));
    }
    sci(Base::SCI_SETTARGETRANGE, spans[firstRange].first, spans[lastRange].second);
    m_sci->SendScintilla(Base::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
  }
  sci(Base::SCI_ADDUNDOACTION, token + 1, 0);
  endUndoBlock();
  sci(Base::SCI_SETMODEVENTMASK, mask);

  const long newLast = oldLast + sci(Base::SCI_GETLENGTH) - length;
  const long newLines = sci(Base::SCI_LINEFROMPOSITION, newLast) - sci(Base::SCI_LINEFROMPOSITION, first);
  m_stretches.insert(token, {first, oldLast - first, oldLines, newLast - first, newLines});
  reportStretch(first, oldLast - first, oldLines, newLast - first, newLines, Base::SC_PERFORMED_USER);
}

void TEditMemo::reportStretch(long first, long removedLength, long removedLines, long insertedLength,
                              long insertedLines, int how) {
  const int line = int(sci(Base::SCI_LINEFROMPOSITION, first));
  const QByteArray inserted(reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, first, insertedLength)),
                            insertedLength);
  // Everyone that follows the text (this facade, the lexer) hears of the
  // whole stretch: taken out, and put in again.
  m_quiet = true;
  emit m_sci->SCN_MODIFIED(int(first), Base::SC_MOD_BEFOREDELETE | how, nullptr, int(removedLength),
                           -int(removedLines), line, 0, 0, 0, 0);
  emit m_sci->SCN_MODIFIED(int(first), Base::SC_MOD_BEFOREINSERT | how, inserted.constData(), int(inserted.size()),
                           int(insertedLines), line, 0, 0, 0, 0);
  m_quiet = false;
  m_changePending = true;
  finishChange();
}

namespace {

// One line of UTF-8 text with its break.
struct TByteLine {
  qsizetype start = 0;
  qsizetype content = 0;  // length without the break
  qsizetype length = 0;   // with it
  size_t hash = 0;
};

std::vector<TByteLine> byteLines(QByteArrayView text) {
  std::vector<TByteLine> lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r')
      ++end;
    qsizetype next = end;
    if (next < n)
      next += (text[next] == '\r' && next + 1 < n && text[next + 1] == '\n') ? 2 : 1;
    lines.push_back({start, end - start, next - start, qHash(text.sliced(start, next - start))});
    start = next;
  }
  return lines;
}

struct THunk {
  qsizetype oldFirst = 0, oldCount = 0, newFirst = 0, newCount = 0;
};

// The stretches of lines that differ, in order. Past a size where the
// table of common lines would grow too large, the middle between the
// common start and end is one stretch.
std::vector<THunk> lineHunks(QByteArrayView a, const std::vector<TByteLine>& x, QByteArrayView b,
                             const std::vector<TByteLine>& y) {
  auto same = [&](qsizetype i, qsizetype j) {
    return x[i].hash == y[j].hash && a.sliced(x[i].start, x[i].length) == b.sliced(y[j].start, y[j].length);
  };
  const qsizetype n = qsizetype(x.size()), m = qsizetype(y.size());
  qsizetype head = 0;
  while (head < n && head < m && same(head, head))
    ++head;
  qsizetype tail = 0;
  while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
    ++tail;
  const qsizetype rows = n - head - tail, cols = m - head - tail;
  std::vector<THunk> hunks;
  if (rows == 0 && cols == 0)
    return hunks;
  constexpr qsizetype kMaxCells = 4'000'000;
  if (rows == 0 || cols == 0 || (rows + 1) * (cols + 1) > kMaxCells) {
    hunks.push_back({head, rows, head, cols});
    return hunks;
  }
  // Longest common run of lines, from the end, then walked from the start.
  std::vector<quint32> common(size_t((rows + 1) * (cols + 1)), 0);
  auto at = [&](qsizetype i, qsizetype j) -> quint32& { return common[size_t(i * (cols + 1) + j)]; };
  for (qsizetype i = rows - 1; i >= 0; --i)
    for (qsizetype j = cols - 1; j >= 0; --j)
      at(i, j) = same(head + i, head + j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  qsizetype i = 0, j = 0;
  THunk pending{head, 0, head, 0};
  auto flush = [&] {
    if (pending.oldCount || pending.newCount)
      hunks.push_back(pending);
  };
  while (i < rows || j < cols) {
    if (i < rows && j < cols && same(head + i, head + j)) {
      flush();
      ++i;
      ++j;
      pending = {head + i, 0, head + j, 0};
    } else if (j < cols && (i == rows || at(i, j + 1) >= at(i + 1, j))) {
      ++pending.newCount;
      ++j;
    } else {
      ++pending.oldCount;
      ++i;
    }
  }
  flush();
  return hunks;
}

}  // namespace

void TEditMemo::reloadDocumentText(const QString& text, TLineBreakFormat format) {
  if (text.contains(QChar(kLineSeparator)))
    loadDocumentText(text, format);
  else
    reloadDocumentBytes(toEditorBytes(text), format);
}

void TEditMemo::reloadDocumentBytes(const QByteArray& utf8, TLineBreakFormat format) {
  static constexpr char kSeparator[] = "\xE2\x80\xA8";
  if (m_separatorStandIn || m_format == lbfUnicode || utf8.contains(QByteArrayView(kSeparator, 3))) {
    loadDocumentBytes(utf8, format);
    return;
  }
  const long length = sci(Base::SCI_GETLENGTH);
  const QByteArray old(reinterpret_cast<const char*>(sci(Base::SCI_GETCHARACTERPOINTER)), length);
  const std::vector<TByteLine> oldLines = byteLines(old);
  const std::vector<TByteLine> newLines = byteLines(utf8);
  const std::vector<THunk> hunks = lineHunks(old, oldLines, utf8, newLines);
  m_format = format;
  sci(Base::SCI_SETEOLMODE, eolMode());
  const TLineBreakFormat editorFormat =
      eolMode() == Base::SC_EOL_CRLF ? lbfWindows : eolMode() == Base::SC_EOL_LF ? lbfUnix : lbfMac;
  if (hunks.empty()) {
    m_uniformBreaks = hasOnlyLineBreaks(QByteArrayView(utf8), editorFormat);
    return;
  }
  auto oldStart = [&](qsizetype line) { return line < qsizetype(oldLines.size()) ? oldLines[line].start : old.size(); };
  auto newBytes = [&](qsizetype first, qsizetype count) {
    if (count == 0)
      return QByteArray();
    const qsizetype from = newLines[first].start;
    const TByteLine& last = newLines[first + count - 1];
    return utf8.mid(from, last.start + last.length - from);
  };
  auto replace = [&](qsizetype from, qsizetype to, const QByteArray& bytes) {
    sci(Base::SCI_SETTARGETRANGE, from, to);
    m_sci->SendScintilla(Base::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
  };
  const bool readOnly = isReadOnly();
  sci(Base::SCI_SETREADONLY, 0);
  const long mask = sci(Base::SCI_GETMODEVENTMASK);
  sci(Base::SCI_SETMODEVENTMASK, 0);
  beginUndoBlock();
  // From the last stretch up, and in each from its end, so that the
  // positions still to be used stay valid.
  for (auto h = hunks.rbegin(); h != hunks.rend(); ++h) {
    const qsizetype paired = std::min(h->oldCount, h->newCount);
    const qsizetype end = oldStart(h->oldFirst + h->oldCount);
    if (h->newCount > paired)
      replace(end, end, newBytes(h->newFirst + paired, h->newCount - paired));
    else if (h->oldCount > paired)
      replace(oldStart(h->oldFirst + paired), end, {});
    // Paired lines change in place, so each keeps its marks. A break that
    // differs goes in before the old one goes out: the control moves the
    // marks of a line whose break it takes to the line before.
    for (qsizetype k = paired - 1; k >= 0; --k) {
      const TByteLine& o = oldLines[h->oldFirst + k];
      const TByteLine& n = newLines[h->newFirst + k];
      const QByteArray oldBreak = old.mid(o.start + o.content, o.length - o.content);
      const QByteArray newBreak = utf8.mid(n.start + n.content, n.length - n.content);
      const qsizetype contentEnd = o.start + o.content;
      if (oldBreak != newBreak) {
        if (newBreak == "\r" && oldBreak.startsWith('\n')) {
          replace(contentEnd, o.start + o.length, newBreak);  // "\r" before "\n" would join them
        } else {
          replace(contentEnd, contentEnd, newBreak);
          replace(contentEnd + newBreak.size(), contentEnd + newBreak.size() + oldBreak.size(), {});
        }
      }
      const QByteArrayView newContent = QByteArrayView(utf8).sliced(n.start, n.content);
      if (QByteArrayView(old).sliced(o.start, o.content) != newContent)
        replace(o.start, contentEnd, newContent.toByteArray());
    }
  }
  endUndoBlock();
  sci(Base::SCI_SETMODEVENTMASK, mask);
  sci(Base::SCI_SETREADONLY, readOnly ? 1 : 0);

  // One report of the whole stretch, as for replaceRanges.
  const long first = oldStart(hunks.front().oldFirst);
  const long oldLast = oldStart(hunks.back().oldFirst + hunks.back().oldCount);
  const long newLast = oldLast + sci(Base::SCI_GETLENGTH) - length;
  long oldBreaks = 0;
  for (qsizetype i = hunks.front().oldFirst; i < hunks.back().oldFirst + hunks.back().oldCount; ++i)
    oldBreaks += oldLines[i].length > oldLines[i].content ? 1 : 0;
  const int line = int(sci(Base::SCI_LINEFROMPOSITION, first));
  const long newBreaks = sci(Base::SCI_LINEFROMPOSITION, newLast) - line;
  const QByteArray inserted(reinterpret_cast<const char*>(sci(Base::SCI_GETRANGEPOINTER, first, newLast - first)),
                            newLast - first);
  m_loading = true;  // the breaks are judged below, for the whole text
  m_quiet = true;
  emit m_sci->SCN_MODIFIED(int(first), Base::SC_MOD_DELETETEXT | Base::SC_PERFORMED_USER, nullptr,
                           int(oldLast - first), -int(oldBreaks), line, 0, 0, 0, 0);
  emit m_sci->SCN_MODIFIED(int(first), Base::SC_MOD_INSERTTEXT | Base::SC_PERFORMED_USER, inserted.constData(),
                           int(inserted.size()), int(newBreaks), line, 0, 0, 0, 0);
  m_quiet = false;
  m_loading = false;
  m_extraValid = 0;
  m_uniformBreaks = hasOnlyLineBreaks(QByteArrayView(utf8), editorFormat);
  updateMarkLines();
  emit changed();
}

// ---------------------------------------------------------------- lines

int TEditMemo::lineCount() const { return int(sci(Base::SCI_GETLINECOUNT)); }

long TEditMemo::lineStartPosition(int line0) const { return sci(Base::SCI_POSITIONFROMLINE, line0); }

long TEditMemo::lineEndPosition(int line0) const { return sci(Base::SCI_GETLINEENDPOSITION, line0); }

QString TEditMemo::lineText(int line) const {
  if (line < 1 || line > lineCount())
    return {};
  return fromEditorBreaks(textRange(lineStartPosition(line - 1), lineEndPosition(line - 1)));
}

QStringList TEditMemo::lines() const {
  QStringList out;
  const int n = lineCount();
  out.reserve(n);
  for (int line = 1; line <= n; ++line)
    out.append(lineText(line));
  return out;
}

void TEditMemo::setLineText(int line, const QString& text) {
  if (line < 1 || line > lineCount())
    return;
  replaceRange(lineStartPosition(line - 1), lineEndPosition(line - 1), text);
}

quint32 TEditMemo::lineRange(int line) const { return quint32(sci(Base::SCI_GETLINESTATE, line - 1)); }

void TEditMemo::setLineRange(int line, quint32 range) {
  sci(Base::SCI_SETLINESTATE, line - 1, long(qint32(range)));
}

// ---------------------------------------------------------------- positions

int TEditMemo::lineStartIndex(int line0) const {
  const int utf16 = int(sci(Base::SCI_INDEXPOSITIONFROMLINE, line0, Base::SC_LINECHARACTERINDEX_UTF16));
  if (m_uniformBreaks) {
    const int eolLength = eolMode() == Base::SC_EOL_CRLF ? 2 : 1;
    return utf16 + line0 * (2 - eolLength);
  }
  if (m_extraValid == 0) {
    m_extraBefore.resize(1);
    m_extraBefore[0] = 0;
    m_extraValid = 1;
  }
  if (line0 >= m_extraValid) {
    m_extraBefore.resize(line0 + 1);
    for (int l = m_extraValid; l <= line0; ++l)
      m_extraBefore[l] = m_extraBefore[l - 1] + 2 - int(lineStartPosition(l) - lineEndPosition(l - 1));
    m_extraValid = line0 + 1;
  }
  return utf16 + m_extraBefore[line0];
}

long TEditMemo::lineUnits(int line0) const {
  // From the control's UTF-16 line index, without a walk over the line: the
  // next line's start less this one's, less the line break (one unit a
  // byte). The index has an entry for the end of the text, too.
  const long next = sci(Base::SCI_POSITIONFROMLINE, line0 + 1);
  const long breakBytes = next < 0 ? 0 : next - lineEndPosition(line0);
  return sci(Base::SCI_INDEXPOSITIONFROMLINE, line0 + 1, Base::SC_LINECHARACTERINDEX_UTF16) -
         sci(Base::SCI_INDEXPOSITIONFROMLINE, line0, Base::SC_LINECHARACTERINDEX_UTF16) - breakBytes;
}

long TEditMemo::bytePosition(TBufferCoord coord) const {
  const int line0 = qBound(0, coord.line - 1, lineCount() - 1);
  const long start = lineStartPosition(line0);
  const long end = lineEndPosition(line0);
  const long units = lineUnits(line0);
  const long column = qBound(0L, long(coord.column - 1), units);
  if (column == units)
    return end;
  return sci(Base::SCI_POSITIONRELATIVECODEUNITS, start, column);
}

TBufferCoord TEditMemo::coordFromBytePosition(long position) const {
  const int line0 = int(sci(Base::SCI_LINEFROMPOSITION, position));
  const long start = lineStartPosition(line0);
  return {int(sci(Base::SCI_COUNTCODEUNITS, start, position)) + 1, line0 + 1};
}

int TEditMemo::rowColToCharIndex(TBufferCoord coord) const {
  const int line0 = qBound(0, coord.line - 1, lineCount() - 1);
  const long units = lineUnits(line0);
  return lineStartIndex(line0) + int(qBound(0L, long(coord.column - 1), units));
}

TBufferCoord TEditMemo::charIndexToRowCol(int index) const {
  if (index <= 0)
    return {1, 1};
  const int lo = lineOfIndex(index, 0);
  const int units = int(lineUnits(lo));
  return {qMin(index - lineStartIndex(lo), units) + 1, lo + 1};
}

long TEditMemo::positionFromIndex(int index) const { return bytePosition(charIndexToRowCol(index)); }

int TEditMemo::indexFromPosition(long position) const {
  return rowColToCharIndex(coordFromBytePosition(position));
}

QPoint TEditMemo::rowColumnToPixels(TBufferCoord coord) const {
  const long pos = bytePosition(coord);
  return {int(sci(Base::SCI_POINTXFROMPOSITION, 0, pos)), int(sci(Base::SCI_POINTYFROMPOSITION, 0, pos))};
}

// ---------------------------------------------------------------- caret

TBufferCoord TEditMemo::caretXY() const { return coordFromBytePosition(sci(Base::SCI_GETCURRENTPOS)); }

void TEditMemo::setCaretXY(TBufferCoord coord) {
  sci(Base::SCI_GOTOPOS, bytePosition(coord));
}

int TEditMemo::caretIndex() const { return indexFromPosition(sci(Base::SCI_GETCURRENTPOS)); }

void TEditMemo::setCaretIndex(int index) { sci(Base::SCI_GOTOPOS, positionFromIndex(index)); }

void TEditMemo::gotoLineAndCenter(int line) {
  const int line0 = qBound(0, line - 1, lineCount() - 1);
  sci(Base::SCI_GOTOLINE, line0);
  const long visible = sci(Base::SCI_VISIBLEFROMDOCLINE, line0);
  sci(Base::SCI_SETFIRSTVISIBLELINE, qMax(0L, visible - sci(Base::SCI_LINESONSCREEN) / 2));
}

void TEditMemo::moveCaretToStart() {
  // Where the caret goes to the start, the view goes to the top left: the
  // control would find that out by laying out the whole first line, which
  // for a file of one long line costs seconds.
  sci(Base::SCI_SETEMPTYSELECTION, 0);
  sci(Base::SCI_SETFIRSTVISIBLELINE, 0);
  sci(Base::SCI_SETXOFFSET, 0);
}

void TEditMemo::showTextNow() {
  // A caret that moves on a line the control has not wrapped yet makes it
  // wrap the whole text at once; a paint wraps the lines on screen, and
  // the rest are wrapped on idle time.
  QWidget* view = m_sci->viewport();
  if (!view->isVisible())
    return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  view->repaint();
}

void TEditMemo::ensureCaretVisible() {
  // With word wrap the control wraps a long text bit by bit after showing
  // it; making the caret's line visible first wraps everything above it, so
  // the scroll is not undone when the lines above grow later. On the first
  // line nothing lies above, and the control would wrap the whole text.
  const long line = sci(Base::SCI_LINEFROMPOSITION, sci(Base::SCI_GETCURRENTPOS));
  if (line > 0)
    sci(Base::SCI_ENSUREVISIBLE, line);
  sci(Base::SCI_SCROLLCARET);
}

void TEditMemo::showCaretAwayFromEdges() {
  ensureCaretVisible();
  const long line0 = sci(Base::SCI_LINEFROMPOSITION, sci(Base::SCI_GETCURRENTPOS));
  const long row = sci(Base::SCI_VISIBLEFROMDOCLINE, line0);
  const long first = sci(Base::SCI_GETFIRSTVISIBLELINE);
  const long onScreen = qMax(1L, sci(Base::SCI_LINESONSCREEN));
  const long spare = qMin(5L, onScreen / 4);
  if (row < first + spare || row >= first + onScreen - spare)
    sci(Base::SCI_SETFIRSTVISIBLELINE, qMax(0L, row - onScreen / 2));
  // Sideways: the whole selection when it fits, else its start.
  sci(Base::SCI_SCROLLRANGE, sci(Base::SCI_GETCURRENTPOS), sci(Base::SCI_GETANCHOR));
}

int TEditMemo::topLine() const {
  return int(sci(Base::SCI_DOCLINEFROMVISIBLE, sci(Base::SCI_GETFIRSTVISIBLELINE))) + 1;
}

void TEditMemo::setTopLine(int line) {
  sci(Base::SCI_SETFIRSTVISIBLELINE, sci(Base::SCI_VISIBLEFROMDOCLINE, qMax(0, line - 1)));
}

// ---------------------------------------------------------------- selection

bool TEditMemo::selAvail() const {
  return sci(Base::SCI_GETSELECTIONSTART) != sci(Base::SCI_GETSELECTIONEND);
}

int TEditMemo::selStart() const { return indexFromPosition(sci(Base::SCI_GETSELECTIONSTART)); }

int TEditMemo::selEnd() const { return indexFromPosition(sci(Base::SCI_GETSELECTIONEND)); }

void TEditMemo::setSelEnd(int index) {
  sci(Base::SCI_SETSEL, sci(Base::SCI_GETSELECTIONSTART), positionFromIndex(index));
}

void TEditMemo::setSelection(int start, int end) {
  sci(Base::SCI_SETSEL, positionFromIndex(start), positionFromIndex(end));
}

void TEditMemo::selectFrom(TBufferCoord coord, int count) {
  const int start = rowColToCharIndex(coord);
  setSelection(start, start + count);
}

QString TEditMemo::selText() const {
  const QString raw = textRange(sci(Base::SCI_GETSELECTIONSTART), sci(Base::SCI_GETSELECTIONEND));
  return convertLineBreaks(fromEditorBreaks(raw), lbfWindows);
}

void TEditMemo::setSelText(const QString& text) {
  const long start = sci(Base::SCI_GETSELECTIONSTART);
  replaceRange(start, sci(Base::SCI_GETSELECTIONEND), text);
  sci(Base::SCI_GOTOPOS, sci(Base::SCI_GETTARGETEND));
}

void TEditMemo::clearSelection() { sci(Base::SCI_SETEMPTYSELECTION, sci(Base::SCI_GETCURRENTPOS)); }

void TEditMemo::selectAll() { sci(Base::SCI_SELECTALL); }

bool TEditMemo::isWordBreakChar(QChar c) { return isSearchWordBreak(c); }

QString TEditMemo::wordAtCaret() const {
  const QString line = currentLineText();
  const int caret = caretX() - 1;
  qsizetype start = qMin<qsizetype>(caret, line.size());
  // The caret may stand just after the word.
  if ((start >= line.size() || isWordBreakChar(line[start])) && (start == 0 || isWordBreakChar(line[start - 1])))
    return {};
  qsizetype end = start;
  while (start > 0 && !isWordBreakChar(line[start - 1]))
    --start;
  while (end < line.size() && !isWordBreakChar(line[end]))
    ++end;
  return line.mid(start, end - start);
}

// ---------------------------------------------------------------- state

bool TEditMemo::isModified() const { return m_forcedModified || sci(Base::SCI_GETMODIFY) != 0; }

void TEditMemo::setModified(bool modified) {
  const bool was = isModified();
  m_forcedModified = modified;
  if (!modified)
    sci(Base::SCI_SETSAVEPOINT);
  if (was != isModified())
    emit modifiedChanged(isModified());
}

bool TEditMemo::isReadOnly() const { return sci(Base::SCI_GETREADONLY) != 0; }

void TEditMemo::setReadOnly(bool readOnly) { sci(Base::SCI_SETREADONLY, readOnly ? 1 : 0); }

void TEditMemo::setFocus() { m_sci->setFocus(); }

bool TEditMemo::hasFocus() const { return m_sci->hasFocus(); }

void TEditMemo::cut() { m_sci->cut(); }
void TEditMemo::copy() { m_sci->copy(); }
void TEditMemo::paste() { m_sci->paste(); }
bool TEditMemo::canUndo() const { return sci(Base::SCI_CANUNDO) != 0; }
bool TEditMemo::canRedo() const { return sci(Base::SCI_CANREDO) != 0; }
void TEditMemo::undo() {
  sci(Base::SCI_UNDO);
  restoreUndoSelection();
}

void TEditMemo::redo() {
  sci(Base::SCI_REDO);
  restoreUndoSelection();
}

void TEditMemo::clearUndo() {
  sci(Base::SCI_EMPTYUNDOBUFFER);
  m_undoSelections.clear();
  m_stretches.clear();
}

void TEditMemo::keepSelectionInUndo() {
  if (m_undoDepth == 0 || m_pendingAfterToken != 0)
    return;
  const int token = (++m_nextUndoToken) * 2;
  m_undoSelections.insert(token, {sci(Base::SCI_GETANCHOR), sci(Base::SCI_GETCURRENTPOS)});
  sci(Base::SCI_ADDUNDOACTION, token, 0);
  m_pendingAfterToken = token + 1;
}

void TEditMemo::restoreUndoSelection() {
  if (!m_selectionToRestore || !m_sci)
    return;
  const auto [anchor, caret] = *m_selectionToRestore;
  m_selectionToRestore.reset();
  const long length = sci(Base::SCI_GETLENGTH);
  sci(Base::SCI_SETSEL, qBound(0L, anchor, length), qBound(0L, caret, length));
}

void TEditMemo::beginUndoBlock() {
  ++m_undoDepth;
  sci(Base::SCI_BEGINUNDOACTION);
}

void TEditMemo::endUndoBlock() {
  if (m_undoDepth == 0)
    return;
  if (--m_undoDepth == 0 && m_pendingAfterToken != 0) {
    m_undoSelections.insert(m_pendingAfterToken, {sci(Base::SCI_GETANCHOR), sci(Base::SCI_GETCURRENTPOS)});
    sci(Base::SCI_ADDUNDOACTION, m_pendingAfterToken, 0);
    m_pendingAfterToken = 0;
  }
  sci(Base::SCI_ENDUNDOACTION);
}

void TEditMemo::addGroupBreak() {
  // An empty action group ends the merging of the changes before it.
  if (m_undoDepth == 0) {
    sci(Base::SCI_BEGINUNDOACTION);
    sci(Base::SCI_ENDUNDOACTION);
  }
}

void TEditMemo::beginUpdate() {
  if (m_updateDepth++ == 0)
    m_sci->setUpdatesEnabled(false);
}

void TEditMemo::endUpdate() {
  if (m_updateDepth == 0)
    return;
  if (--m_updateDepth == 0) {
    m_sci->setUpdatesEnabled(true);
    m_sci->viewport()->update();
  }
}

// ---------------------------------------------------------------- marks

int TEditMemo::markerForImage(int imageIndex) {
  auto it = m_markerOfImage.find(imageIndex);
  if (it != m_markerOfImage.end())
    return it.value();
  // Markers 25 and up belong to folding.
  const int marker = m_nextMarker;
  if (marker > 24)
    return -1;
  ++m_nextMarker;
  m_sci->markerDefine(imageIndex <= 9 ? QsciScintilla::Bookmark : QsciScintilla::Circle, marker);
  m_markerOfImage.insert(imageIndex, marker);
  return marker;
}

void TEditMemo::setMarkImage(int imageIndex, const QImage& image) {
  const int marker = markerForImage(imageIndex);
  if (marker >= 0)
    m_sci->markerDefine(image, marker);
}

void TEditMemo::setMarkColours(int imageIndex, const QColor& foreground, const QColor& background) {
  const int marker = markerForImage(imageIndex);
  if (marker < 0)
    return;
  m_sci->setMarkerForegroundColor(foreground, marker);
  m_sci->setMarkerBackgroundColor(background, marker);
}

int TEditMemo::addMark(int line, int imageIndex, int column, std::optional<QColor> lineColour) {
  const int marker = markerForImage(imageIndex);
  if (marker < 0)
    return -1;
  const long line0 = qBound(0, line - 1, lineCount() - 1);
  const int handle = int(sci(Base::SCI_MARKERADD, line0, marker));
  if (handle < 0)
    return handle;
  m_marks.insert(handle, MarkRecord{column, imageIndex, -1, lineColour});
  marksEdited();
  return handle;
}

void TEditMemo::removeMark(int handle) {
  if (!m_marks.remove(handle))
    return;
  sci(Base::SCI_MARKERDELETEHANDLE, handle);
  marksEdited();
}

void TEditMemo::addLineMarks(const QList<int>& lines, int imageIndex) {
  const int marker = markerForImage(imageIndex);
  if (marker < 0 || lines.isEmpty())
    return;
  const int count = lineCount();
  int order = -1;
  long last = -1;
  for (int line : lines) {
    const long line0 = qBound(0, line - 1, count - 1);
    // One mark a line: a line that has it already keeps the one it has.
    if (line0 == last || (sci(Base::SCI_MARKERGET, line0) & (1L << marker)))
      continue;
    last = line0;
    order = qMax(order, int(sci(Base::SCI_MARKERADD, line0, marker)));
  }
  if (order >= 0)
    m_lineMarkOrder.insert(imageIndex, order);
  else
    m_lineMarkOrder.insert(imageIndex, m_lineMarkOrder.value(imageIndex, 0));
  marksEdited();
}

void TEditMemo::removeLineMark(int line, int imageIndex) {
  const int marker = m_markerOfImage.value(imageIndex, -1);
  if (marker < 0 || !m_lineMarkOrder.contains(imageIndex))
    return;
  const long line0 = line - 1;
  bool removed = false;
  while (sci(Base::SCI_MARKERGET, line0) & (1L << marker)) {
    sci(Base::SCI_MARKERDELETE, line0, marker);
    removed = true;
  }
  if (removed)
    marksEdited();
}

void TEditMemo::clearMarks(int imageIndex) {
  bool removed = false;
  for (auto it = m_lineMarkOrder.begin(); it != m_lineMarkOrder.end(); ++it) {
    if (imageIndex >= 0 && it.key() != imageIndex)
      continue;
    const int marker = m_markerOfImage.value(it.key());
    if (sci(Base::SCI_MARKERNEXT, 0, 1L << marker) >= 0) {
      sci(Base::SCI_MARKERDELETEALL, marker);
      removed = true;
    }
  }
  for (auto it = m_marks.begin(); it != m_marks.end();) {
    if (it->bookmarkNumber < 0 && (imageIndex < 0 || it->imageIndex == imageIndex)) {
      sci(Base::SCI_MARKERDELETEHANDLE, it.key());
      it = m_marks.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (removed)
    marksEdited();
}

QList<TEditorMark> TEditMemo::marks() const {
  // With the order in which the marks were made: the control's handles grow
  // with every mark, and a batch of line marks takes its last handle.
  QList<std::pair<TEditorMark, int>> ordered;
  for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
    const long line0 = sci(Base::SCI_MARKERLINEFROMHANDLE, it.key());
    if (line0 >= 0)
      ordered.append({{it.key(), int(line0) + 1, it->column, it->imageIndex, it->bookmarkNumber}, it.key()});
  }
  // Line marks: one walk over the lines that carry them.
  for (auto it = m_lineMarkOrder.begin(); it != m_lineMarkOrder.end(); ++it) {
    const long mask = 1L << m_markerOfImage.value(it.key());
    for (long line0 = sci(Base::SCI_MARKERNEXT, 0, mask); line0 >= 0;
         line0 = sci(Base::SCI_MARKERNEXT, line0 + 1, mask))
      ordered.append({{-1, int(line0) + 1, 1, it.key(), -1}, it.value()});
  }
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return a.first.line != b.first.line ? a.first.line < b.first.line : a.second < b.second;
  });
  QList<TEditorMark> out;
  out.reserve(ordered.size());
  for (const auto& entry : std::as_const(ordered))
    out.append(entry.first);
  return out;
}

void TEditMemo::setBookmark(int number, TBufferCoord coord) {
  {
    const QSignalBlocker quiet(this);  // one report for the move
    clearBookmark(number);
    const int handle = addMark(coord.line, number, coord.column);
    if (handle >= 0)
      m_marks[handle].bookmarkNumber = number;
  }
  marksEdited();
}

void TEditMemo::clearBookmark(int number) {
  for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
    if (it->bookmarkNumber == number) {
      sci(Base::SCI_MARKERDELETEHANDLE, it.key());
      m_marks.erase(it);
      marksEdited();
      return;
    }
  }
}

void TEditMemo::setMarkLineColours(TMarkLineColour rule) {
  m_markLineColour = std::move(rule);
  updateMarkLines();
}

void TEditMemo::marksEdited() {
  updateMarkLines();
  emit marksChanged();
}

int TEditMemo::lineColourMarker(QRgb colour) {
  auto it = m_lineColourMarkers.find(colour);
  if (it != m_lineColourMarkers.end())
    return it.value();
  if (m_nextMarker > 24)
    return -1;
  const int marker = m_nextMarker++;
  m_sci->markerDefine(QsciScintilla::Background, marker);
  m_sci->setMarkerBackgroundColor(QColor(colour), marker);
  m_lineColourMarkers.insert(colour, marker);
  return marker;
}

void TEditMemo::prepareMarkLineColour(const QColor& colour) { lineColourMarker(colour.rgb()); }

std::optional<QColor> TEditMemo::markLineColour(int line) const {
  const long mask = sci(Base::SCI_MARKERGET, line - 1);
  for (auto it = m_lineColourMarkers.begin(); it != m_lineColourMarkers.end(); ++it)
    if (mask & (1L << it.value()))
      return QColor(it.key());
  return std::nullopt;
}

void TEditMemo::updateMarkLines() {
  if (!m_sci)
    return;
  for (int marker : std::as_const(m_lineColourMarkers))
    sci(Base::SCI_MARKERDELETEALL, marker);
  // Each mark of a line decides anew, so the last one made wins.
  QHash<int, std::optional<QColor>> lineColours;
  for (const TEditorMark& mark : marks()) {
    const std::optional<QColor> own = mark.handle >= 0 ? m_marks.value(mark.handle).lineColour : std::nullopt;
    lineColours[mark.line] = own ? own : m_markLineColour ? m_markLineColour(mark) : std::nullopt;
  }
  for (auto it = lineColours.begin(); it != lineColours.end(); ++it) {
    if (!it.value())
      continue;
    const int marker = lineColourMarker(it.value()->rgb());
    if (marker >= 0)
      sci(Base::SCI_MARKERADD, it.key() - 1, marker);
  }
}

std::optional<TBufferCoord> TEditMemo::bookmark(int number) const {
  for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
    if (it->bookmarkNumber != number)
      continue;
    const long line0 = sci(Base::SCI_MARKERLINEFROMHANDLE, it.key());
    if (line0 >= 0)
      return TBufferCoord{it->column, int(line0) + 1};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- keys

int TEditMemo::addCommandHook(TCommandHook hook) {
  const int id = m_nextHookId++;
  m_commandHooks.append({id, std::move(hook)});
  return id;
}

void TEditMemo::removeCommandHook(int id) {
  m_commandHooks.removeIf([id](const auto& entry) { return entry.first == id; });
}

void TEditMemo::runCommandHooks(bool after, TEditorCommand command, QChar ch) {
  const auto hooks = m_commandHooks;  // a hook may remove itself
  for (const auto& entry : hooks)
    entry.second(after, command, ch);
}

int TEditMemo::addKeyDownHook(TKeyDownHandler hook) {
  const int id = m_nextHookId++;
  m_keyDownHooks.append({id, std::move(hook)});
  return id;
}

void TEditMemo::removeKeyDownHook(int id) {
  m_keyDownHooks.removeIf([id](const auto& entry) { return entry.first == id; });
}

int TEditMemo::gutterWidth() const {
  int width = 0;
  for (int margin = 0; margin < int(sci(Base::SCI_GETMARGINS)); ++margin)
    width += int(sci(Base::SCI_GETMARGINWIDTHN, margin));
  return width;
}

std::optional<TBufferCoord> TEditMemo::pixelsToRowColumn(QPoint point) const {
  if (point.x() < gutterWidth())
    return std::nullopt;
  const long position = sci(Base::SCI_POSITIONFROMPOINT, point.x(), point.y());
  return coordFromBytePosition(position);
}

bool TEditMemo::gutterPress(QMouseEvent& event) {
  const QPoint point = event.position().toPoint();
  if (!m_gutterClick || point.x() >= gutterWidth())
    return false;
  // Any point of the row: the text just right of the gutter.
  const long position = sci(Base::SCI_POSITIONFROMPOINT, gutterWidth(), point.y());
  const int line = int(sci(Base::SCI_LINEFROMPOSITION, position)) + 1;
  return m_gutterClick(event.button(), point, line);
}

// The control styles what a painting needs while it paints, and styling
// that reaches past the painted rows (an edit whose colours run on into the
// next line) makes it give up the painting and wrap everything from the
// top of the view to the end of the text again, on idle time; every key
// after that starts the wrap over from the caret. Styling the shown lines
// before each painting keeps the paint to what changed, as the control
// does on its other platforms.
void TEditMemo::styleVisibleText() {
  auto* lexer = qobject_cast<QsciLexerCustom*>(m_sci->lexer());
  if (!lexer)
    return;
  const long styled = sci(Base::SCI_GETENDSTYLED);
  if (styled >= sci(Base::SCI_GETLENGTH))
    return;
  const long lastRow = sci(Base::SCI_GETFIRSTVISIBLELINE) + sci(Base::SCI_LINESONSCREEN) + 1;
  const long lastLine = sci(Base::SCI_DOCLINEFROMVISIBLE, lastRow);
  const long end = lastLine + 1 < lineCount() ? sci(Base::SCI_POSITIONFROMLINE, lastLine + 1) : sci(Base::SCI_GETLENGTH);
  if (styled >= end)
    return;
  // From the start of the line, as the control's own request for styling.
  lexer->styleText(int(sci(Base::SCI_POSITIONFROMLINE, sci(Base::SCI_LINEFROMPOSITION, styled))), int(end));
}

bool TEditMemo::eventFilter(QObject* watched, QEvent* event) {
  if (m_sci && watched == m_sci->viewport() && event->type() == QEvent::Paint)
    styleVisibleText();
  if (m_sci && watched == m_sci->viewport() && event->type() == QEvent::MouseButtonPress)
    return gutterPress(*static_cast<QMouseEvent*>(event)) || QObject::eventFilter(watched, event);
  if (watched != m_sci || event->type() != QEvent::KeyPress || m_forwardingKey ||
      (!m_keyDown && !m_keyPress && m_commandHooks.isEmpty() && m_keyDownHooks.isEmpty()))
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const auto keyDownHooks = m_keyDownHooks;  // a hook may remove itself
  for (const auto& entry : keyDownHooks)
    if (entry.second(*key))
      return true;
  if (m_keyDown && m_keyDown(*key))
    return true;
  TEditorCommand command = commandOf(*key);
  QChar ch = command == TEditorCommand::Char ? key->text().at(0) : QChar();
  std::optional<QKeyEvent> changedKey;
  if (command == TEditorCommand::Char && m_keyPress) {
    const QChar before = ch;
    m_keyPress(ch);
    if (ch.isNull())
      return true;
    if (ch != before)
      changedKey.emplace(QEvent::KeyPress, 0, key->modifiers(), QString(ch));
  }
  runCommandHooks(false, command, ch);
  m_forwardingKey = true;
  QCoreApplication::sendEvent(m_sci, changedKey ? &*changedKey : key);
  m_forwardingKey = false;
  finishChange();
  runCommandHooks(true, command, ch);
  return true;
}

namespace {

QsciCommand::Command sciCommand(TEditorKeyCommand command) {
  switch (command) {
    case TEditorKeyCommand::Redo: return QsciCommand::Redo;
    case TEditorKeyCommand::DeleteLine: return QsciCommand::LineDelete;
    case TEditorKeyCommand::SelectAll: return QsciCommand::SelectAll;
    case TEditorKeyCommand::Copy: return QsciCommand::SelectionCopy;
    case TEditorKeyCommand::Cut: return QsciCommand::SelectionCut;
    case TEditorKeyCommand::Paste: return QsciCommand::Paste;
    case TEditorKeyCommand::DeleteLastChar: return QsciCommand::DeleteBack;
    case TEditorKeyCommand::LineBreak: return QsciCommand::Newline;
    case TEditorKeyCommand::DeleteEndOfLine: return QsciCommand::DeleteLineRight;
  }
  return QsciCommand::Redo;
}

}  // namespace

void TEditMemo::clearKeystroke(QKeyCombination key) {
  const int combined = key.toCombined();
  // A key may be a command's main or its alternate key.
  for (int guard = 0; guard < 8; ++guard) {
    QsciCommand* cmd = m_sci->standardCommands()->boundTo(combined);
    if (!cmd)
      break;
    if (cmd->key() == combined)
      cmd->setKey(0);
    else
      cmd->setAlternateKey(0);
  }
}

void TEditMemo::assignKeystroke(QKeyCombination key, TEditorKeyCommand command) {
  clearKeystroke(key);
  if (QsciCommand* cmd = m_sci->standardCommands()->find(sciCommand(command)))
    cmd->setKey(key.toCombined());
}

QKeyCombination TEditMemo::keystroke(TEditorKeyCommand command) const {
  const QsciCommand* cmd = m_sci->standardCommands()->find(sciCommand(command));
  return cmd ? QKeyCombination::fromCombined(cmd->key()) : QKeyCombination();
}

// ---------------------------------------------------------------- indicators

namespace {

long bgr(const QColor& c) { return long(c.red() | c.green() << 8 | c.blue() << 16); }

}  // namespace

void TEditMemo::defineIndicator(int indicator, TIndicatorKind kind, const QColor& colour) {
  int style = Base::INDIC_STRAIGHTBOX;
  switch (kind) {
    case TIndicatorKind::Background: style = Base::INDIC_STRAIGHTBOX; break;
    case TIndicatorKind::TextColour: style = Base::INDIC_TEXTFORE; break;
    case TIndicatorKind::Underline: style = Base::INDIC_PLAIN; break;
    case TIndicatorKind::ThickUnderline: style = Base::INDIC_COMPOSITIONTHICK; break;
    case TIndicatorKind::Outline: style = Base::INDIC_BOX; break;
    case TIndicatorKind::Hidden: style = Base::INDIC_HIDDEN; break;
  }
  sci(Base::SCI_INDICSETSTYLE, indicator, style);
  sci(Base::SCI_INDICSETFORE, indicator, bgr(colour));
  if (kind == TIndicatorKind::Background) {
    // A solid box under the text, as a background of its own.
    sci(Base::SCI_INDICSETALPHA, indicator, 255);
    sci(Base::SCI_INDICSETOUTLINEALPHA, indicator, 255);
    sci(Base::SCI_INDICSETUNDER, indicator, 1);
  }
}

std::pair<long, long> TEditMemo::indicatorSpan(TBufferCoord start, int length) const {
  return {bytePosition(start), positionFromIndex(rowColToCharIndex(start) + length)};
}

void TEditMemo::fillIndicator(int indicator, TBufferCoord start, int length) {
  const auto [from, to] = indicatorSpan(start, length);
  if (to <= from)
    return;
  sci(Base::SCI_SETINDICATORCURRENT, indicator);
  sci(Base::SCI_INDICATORFILLRANGE, from, to - from);
}

void TEditMemo::clearIndicator(int indicator) {
  sci(Base::SCI_SETINDICATORCURRENT, indicator);
  sci(Base::SCI_INDICATORCLEARRANGE, 0, sci(Base::SCI_GETLENGTH));
}

void TEditMemo::clearIndicator(int indicator, TBufferCoord start, int length) {
  const auto [from, to] = indicatorSpan(start, length);
  if (to <= from)
    return;
  sci(Base::SCI_SETINDICATORCURRENT, indicator);
  sci(Base::SCI_INDICATORCLEARRANGE, from, to - from);
}

bool TEditMemo::hasIndicatorAt(int indicator, TBufferCoord at) const {
  const long position = bytePosition(at);
  return position < sci(Base::SCI_GETLENGTH) && sci(Base::SCI_INDICATORVALUEAT, indicator, position) != 0;
}

QList<std::pair<TBufferCoord, int>> TEditMemo::indicatorRanges(int indicator) const {
  QList<std::pair<TBufferCoord, int>> out;
  const long length = sci(Base::SCI_GETLENGTH);
  long position = 0;
  while (position < length) {
    const long end = sci(Base::SCI_INDICATOREND, indicator, position);
    if (sci(Base::SCI_INDICATORVALUEAT, indicator, position) != 0)
      out.append({coordFromBytePosition(position), indexFromPosition(end) - indexFromPosition(position)});
    if (end <= position)
      break;
    position = end;
  }
  return out;
}

void TEditMemo::runCommand(TEditorKeyCommand command) {
  // The command numbers are the control's messages.
  sci(static_cast<unsigned int>(sciCommand(command)));
}

TIoOutcome TEditMemo::saveLinesToFile(const QString& path) const {
  const TIoResult<QByteArray> bytes = encodeDocumentText(text(), seUTF16LE, true, {});
  if (!bytes.ok())
    return TIoOutcome::failure(bytes.status, bytes.error);
  return writeFileAtomically(path, bytes.value);
}
