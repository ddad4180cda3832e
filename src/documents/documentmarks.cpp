/*
 * Draws the gutter's mark pictures, decides which lines get a colour, and handles presses in the
 * gutter for one TEditMemo. The constructor gives the editor an image for each of 0-9, the PHP
 * error and the results, then installs two callbacks: one for line colours and one for gutter
 * clicks. Both callbacks read the settings through the Host on every call, so ApplySettings only
 * needs to ask the editor to repaint its mark lines. Bookmarks are set, cleared and read through
 * the editor by their number, 0 to 9.
 */
#include "documents/documentmarks.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// Bookmarks are set or cleared only by a click this close to the gutter's
// left edge; further right the line numbers are.
constexpr int kBookmarkClickWidth = 10;
// Side of each square image in pixels. The drawing box is inset by half a pixel so that
// antialiased one-pixel outlines fall on whole pixels.
constexpr int kImageSize = 14;

}  // namespace

QImage MarkImage(int imageIndex) {
  QImage image(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0.5, 0.5, kImageSize - 1, kImageSize - 1);
  // Indices 0-9 get a rounded box with their digit. kMarkImagePhpError gets a circle with "!".
  // Every other index, kMarkImageResult included, gets the arrow.
  if (imageIndex >= 0 && imageIndex <= 9) {
    p.setPen(QColor(0x1F, 0x4E, 0x8C));
    p.setBrush(QColor(0x3C, 0x78, 0xC8));
    p.drawRoundedRect(box, 3, 3);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(imageIndex));
  } else if (imageIndex == kMarkImagePhpError) {
    p.setPen(QColor(0x8C, 0x10, 0x10));
    p.setBrush(QColor(0xE0, 0x30, 0x30));
    p.drawEllipse(box);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("!"));
  } else {
    QPainterPath arrow;
    arrow.moveTo(2, 2);
    arrow.lineTo(kImageSize - 2, kImageSize / 2.0);
    arrow.lineTo(2, kImageSize - 2);
    arrow.closeSubpath();
    p.setPen(QColor(0x9C, 0x6A, 0x00));
    p.setBrush(QColor(0xF5, 0xB8, 0x00));
    p.drawPath(arrow);
  }
  return image;
}

std::optional<QColor> MarkLineColour(const TEditorMark& mark, const TDocumentSettings& s) {
  // The bookmark colour is checked first. A mark that is a numbered bookmark, or that carries a
  // bookmark image, colours its line whatever its other fields say.
  if (mark.bookmarkNumber >= 0 || (mark.imageIndex >= 0 && mark.imageIndex <= 9))
    return QColor(QRgb(s.bookmarkLineColor));
  // An error mark returns here in every case, so it never reaches the result check. Its line is
  // coloured only while the error mark is on and not silent.
  if (mark.imageIndex == kMarkImagePhpError) {
    if (s.phpErrorMark && !s.phpErrorSilent)
      return QColor(QRgb(s.phpErrorColor));
    return std::nullopt;
  }
  // Result lines are coloured only while markResults is set. Any other image leaves the line
  // plain.
  if (mark.imageIndex == kMarkImageResult && s.markResults)
    return QColor(QRgb(s.resultLineColor));
  return std::nullopt;
}

TDocumentMarks::TDocumentMarks(TEditMemo& editor, Host host, QObject* parent)
    : QObject(parent), m_editor(editor), m_host(std::move(host)) {
  for (int image = 0; image <= 9; ++image)
    m_editor.setMarkImage(image, MarkImage(image));
  m_editor.setMarkImage(kMarkImagePhpError, MarkImage(kMarkImagePhpError));
  m_editor.setMarkImage(kMarkImageResult, MarkImage(kMarkImageResult));
  // The settings are fetched on each call, which is why a settings change needs only
  // updateMarkLines.
  m_editor.setMarkLineColours([this](const TEditorMark& mark) { return MarkLineColour(mark, Settings()); });
  m_editor.setGutterClickHandler(
      [this](Qt::MouseButton button, QPoint position, int line) { return GutterClick(button, position, line); });
}

void TDocumentMarks::ApplySettings() {
  m_editor.updateMarkLines();
}

void TDocumentMarks::ToggleBookmark(int number) {
  const std::optional<TBufferCoord> at = m_editor.bookmark(number);
  if (at && at->line == m_editor.caretY())
    m_editor.clearBookmark(number);
  else
    m_editor.setBookmark(number, m_editor.caretXY());
  // Repaints so the gutter shows the change at once.
  m_editor.widget()->update();
}

bool TDocumentMarks::GotoBookmark(int number) {
  const std::optional<TBufferCoord> at = m_editor.bookmark(number);
  if (!at)
    return false;
  m_editor.setCaretXY(*at);
  m_editor.ensureCaretVisible();
  return true;
}

QList<int> TDocumentMarks::Bookmarks() const {
  QList<int> numbers;
  // Each number is asked of the editor in turn, so the list is in ascending order.
  for (int n = 0; n <= 9; ++n)
    if (m_editor.bookmark(n))
      numbers << n;
  return numbers;
}

bool TDocumentMarks::GutterClick(Qt::MouseButton button, QPoint position, int line) {
  const TDocumentSettings& s = Settings();
  using Click = TDocumentSettings::TGutterClick;
  // In bookmark-manager mode a right press opens the gutter menu and leaves the caret where it
  // was. In the other modes a right press is reported as not handled.
  if (button == Qt::RightButton && s.gutterClick == Click::BookmarkManager) {
    m_host.gutterMenu(m_editor.widget()->mapToGlobal(position));
    return true;
  }
  if (button != Qt::LeftButton)
    return false;
  // As a click in the text, the press puts the caret on its line.
  m_editor.setCaretXY({1, line});
  // The error hint opens only when the press is on the error line, and a value of 0 (no error
  // mark) never matches.
  if (m_host.errorLine && m_host.errorLine() > 0 && m_host.errorLine() == line && m_host.showErrorHint)
    m_host.showErrorHint();
  switch (s.gutterClick) {
    case Click::BookmarkManager: m_host.gutterMenu(m_editor.widget()->mapToGlobal(position)); break;
    case Click::Bookmark: {
      // Presses more than 10 pixels from the left edge fall on the line numbers: the caret has
      // moved, but no bookmark changes.
      if (position.x() > kBookmarkClickWidth)
        break;
      QList<TEditorMark> onLine;
      for (const TEditorMark& mark : m_editor.marks())
        if (mark.line == line)
          onLine << mark;
      // If the first mark on the line is a bookmark, only that bookmark is cleared. Otherwise
      // every mark on the line is removed. For example, a result mark listed before bookmark 2
      // removes both of them.
      if (!onLine.isEmpty()) {
        const TEditorMark& first = onLine.first();
        if (first.bookmarkNumber >= 0) {
          m_editor.clearBookmark(first.bookmarkNumber);
        } else {
          for (const TEditorMark& mark : onLine) {
            if (mark.bookmarkNumber >= 0)
              m_editor.clearBookmark(mark.bookmarkNumber);
            else if (mark.handle >= 0)
              m_editor.removeMark(mark.handle);
            else
              m_editor.removeLineMark(mark.line, mark.imageIndex);
          }
        }
      } else {
        // On an empty line the lowest unused bookmark number is set at the caret. When all ten are
        // in use, nothing is set.
        for (int n = 0; n <= 9; ++n) {
          if (!m_editor.bookmark(n)) {
            m_editor.setBookmark(n, m_editor.caretXY());
            break;
          }
        }
      }
      m_editor.widget()->update();
      break;
    }
    case Click::Line:
      // With the caret just put at column 1, the count works out to the whole line's length; for
      // example "echo 1;" selects 7 characters. An existing selection is left as it is.
      if (!m_editor.selAvail())
        m_editor.selectFrom(m_editor.caretXY(), int(m_editor.currentLineText().size()) - (m_editor.caretX() - 1));
      break;
    case Click::None: break;
  }
  // Every left press is reported as handled, including the None mode and presses on the line
  // numbers.
  return true;
}
