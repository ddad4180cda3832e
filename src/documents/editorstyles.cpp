/*
 * Reads what a Scintilla control shows, either the whole document or the selection, as runs of
 * text that share one style byte, together with the current colours and font flags of each style
 * in use. StyledTextOf first asks the control to style up to the end of the range. It then fetches
 * (byte, style) cells in chunks and groups bytes into runs, decoding each run as UTF-8 only once
 * it ends. StyledCells turns such runs back into the interleaved cell layout.
 */
#include "documents/editorstyles.h"

#include <Qsci/qsciscintillabase.h>

#include <vector>

namespace {

using Base = QsciScintillaBase;

// Scintilla colours are 0xBBGGRR; red and blue are swapped into 0xRRGGBB, so 0x0000FF (red in
// Scintilla) becomes 0xFF0000.
quint32 fromBgr(long bgr) {
  return quint32((bgr & 0xFF) << 16 | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// Each attribute is read from the control at call time, so the result reflects the styles as they
// are set now.
TTextStyle lookOf(QsciScintillaBase* editor, int style) {
  TTextStyle look;
  look.fore = fromBgr(editor->SendScintilla(Base::SCI_STYLEGETFORE, style));
  look.back = fromBgr(editor->SendScintilla(Base::SCI_STYLEGETBACK, style));
  look.bold = editor->SendScintilla(Base::SCI_STYLEGETBOLD, style) != 0;
  look.italic = editor->SendScintilla(Base::SCI_STYLEGETITALIC, style) != 0;
  look.underline = editor->SendScintilla(Base::SCI_STYLEGETUNDERLINE, style) != 0;
  return look;
}

}  // namespace

TStyledText StyledTextOf(QsciScintillaBase* editor, bool selectionOnly) {
  TStyledText result;
  long from = 0;
  long to = editor->SendScintilla(Base::SCI_GETLENGTH);
  if (selectionOnly) {
    from = editor->SendScintilla(Base::SCI_GETSELECTIONSTART);
    to = editor->SendScintilla(Base::SCI_GETSELECTIONEND);
  }
  // An empty or reversed range, such as a selection with no extent, returns no runs and no styles.
  if (to <= from)
    return result;
  // Scintilla styles lazily, as far as it has shown; a container lexer is
  // asked for the rest here.
  editor->SendScintilla(Base::SCI_COLOURISE, 0UL, to);

  // Cells of (byte, style) in chunks; a run's bytes are decoded once it ends,
  // and never between the bytes of one character.
  constexpr long kChunk = 1 << 16;
  std::vector<char> cells;
  QByteArray runBytes;
  int runStyle = -1;
  auto flush = [&] {
    if (!runBytes.isEmpty())
      result.append(QString::fromUtf8(runBytes), runStyle);
    runBytes.clear();
  };
  for (long start = from; start < to; start += kChunk) {
    const long end = std::min(to, start + kChunk);
    // SCI_GETSTYLEDTEXT writes two bytes per position plus two terminating zero bytes, hence 2 *
    // length + 2; for a full 65536-position chunk that is 131074 bytes.
    cells.assign(size_t(2 * (end - start) + 2), 0);
    editor->SendScintilla(Base::SCI_GETSTYLEDTEXT, start, end, cells.data());
    for (long i = 0; i < end - start; ++i) {
      const char byte = cells[size_t(2 * i)];
      const int style = static_cast<unsigned char>(cells[size_t(2 * i + 1)]);
      // A UTF-8 continuation byte (10xxxxxx) never opens a new run, even if its style differs. A
      // multi-byte character therefore stays whole in one run. This holds across chunk boundaries
      // too, because runBytes and runStyle outlive each chunk.
      const bool continuation = (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
      if (style != runStyle && !continuation) {
        flush();
        runStyle = style;
      }
      runBytes.append(byte);
    }
  }
  flush();
  // Only styles that occur in some run are looked up, each once.
  for (const TStyledRun& run : std::as_const(result.runs)) {
    if (!result.styles.contains(run.style))
      result.styles.insert(run.style, lookOf(editor, run.style));
  }
  return result;
}

// Re-encodes each run to UTF-8 and pairs every byte with the run's style, or with 0 when
// withStyles is false; char(run.style) keeps the low 8 bits. For example, "é" in style 5 gives C3
// 05 A9 05.
QByteArray StyledCells(const TStyledText& text, bool withStyles) {
  QByteArray cells;
  for (const TStyledRun& run : text.runs) {
    const QByteArray bytes = run.text.toUtf8();
    const char style = withStyles ? char(run.style) : char(0);
    cells.reserve(cells.size() + 2 * bytes.size());
    for (const char byte : bytes) {
      cells.append(byte);
      cells.append(style);
    }
  }
  return cells;
}
