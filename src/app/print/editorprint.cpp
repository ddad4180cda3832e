/*
 * Prints styled editor text through QScintilla. TEditorPrint owns a hidden QsciScintillaBase view
 * and fills it with the text and styles given by SetText. Print first runs PrepareView, then fixes
 * the job time used by the date and time macros, then calls printRange. printRange measures every
 * page with formatPage in measuring mode, so the page count and each page's first line are known
 * before anything is drawn; it then draws the chosen pages. formatPage carves header and footer
 * bands off each page and draws their entries with the macros expanded for that page.
 */
#include "app/print/editorprint.h"

#include "documents/editorstyles.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {

using Base = QsciScintillaBase;

// Scintilla takes colours as 0xBBGGRR, so red and blue swap; for example, 0x123456 becomes
// 0x563412.
long Bgr(quint32 rgb)
{
    return long(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A band needs as many rows as the highest line number among its entries. With no entries the
// result is 0, which hides the band.
int LineCount(const QList<THeaderFooterEntry> &entries)
{
    int lines = 0;
    for (const THeaderFooterEntry &entry : entries)
        lines = std::max(lines, entry.line);
    return lines;
}

} // namespace

TEditorPrint::TEditorPrint() : QsciPrinter(QPrinter::HighResolution), m_view(std::make_unique<QsciScintillaBase>())
{
}

TEditorPrint::~TEditorPrint() = default;

void TEditorPrint::SetText(const TStyledText &text)
{
    m_text = text;
}

void TEditorPrint::PrepareView()
{
    Base *view = m_view.get();
    view->SendScintilla(Base::SCI_SETCODEPAGE, Base::SC_CP_UTF8);
    // The default style is set up first and SCI_STYLECLEARALL copies it to every style. The
    // line-number and per-style settings must come after that, or it would wipe them.
    view->SendScintilla(Base::SCI_STYLERESETDEFAULT);
    const QByteArray family = font.family().toUtf8();
    view->SendScintilla(Base::SCI_STYLESETFONT, uintptr_t(Base::STYLE_DEFAULT), family.constData());
    // A font without a point size prints at 10 pt.
    view->SendScintilla(Base::SCI_STYLESETSIZE, Base::STYLE_DEFAULT, font.pointSize() > 0 ? font.pointSize() : 10);
    view->SendScintilla(Base::SCI_STYLESETFORE, Base::STYLE_DEFAULT, Bgr(0x000000));
    view->SendScintilla(Base::SCI_STYLESETBACK, Base::STYLE_DEFAULT, Bgr(0xFFFFFF));
    view->SendScintilla(Base::SCI_STYLECLEARALL);
    view->SendScintilla(Base::SCI_STYLESETFORE, Base::STYLE_LINENUMBER, Bgr(0x606060));
    view->SendScintilla(Base::SCI_STYLESETBACK, Base::STYLE_LINENUMBER, Bgr(0xFFFFFF));
    // Without the highlighter every style keeps the black-on-white default.
    if (useHighlighter) {
        for (auto it = m_text.styles.cbegin(); it != m_text.styles.cend(); ++it) {
            const unsigned long style = unsigned(it.key());
            view->SendScintilla(Base::SCI_STYLESETFORE, style, Bgr(it->fore));
            view->SendScintilla(Base::SCI_STYLESETBACK, style, Bgr(it->back));
            view->SendScintilla(Base::SCI_STYLESETBOLD, style, long(it->bold));
            view->SendScintilla(Base::SCI_STYLESETITALIC, style, long(it->italic));
            view->SendScintilla(Base::SCI_STYLESETUNDERLINE, style, long(it->underline));
        }
    }
    // A tab width below 1 is raised to 1.
    view->SendScintilla(Base::SCI_SETTABWIDTH, std::max(1, tabWidth));
    // Printing keeps only a line-number margin, and only one of some width.
    for (unsigned long margin = 0; margin < 5; ++margin)
        view->SendScintilla(Base::SCI_SETMARGINWIDTHN, margin, 0L);
    view->SendScintilla(Base::SCI_SETMARGINTYPEN, 0UL, long(Base::SC_MARGIN_NUMBER));
    view->SendScintilla(Base::SCI_SETMARGINWIDTHN, 0UL, lineNumbers ? 1L : 0L);
    view->SendScintilla(Base::SCI_SETPRINTCOLOURMODE,
                        colors ? Base::SC_PRINT_COLOURONWHITE : Base::SC_PRINT_BLACKONWHITE);

    // The view is made writable before it is cleared and filled, because Scintilla refuses edits
    // to read-only text.
    view->SendScintilla(Base::SCI_SETREADONLY, 0);
    view->SendScintilla(Base::SCI_CLEARALL);
    const QByteArray cells = StyledCells(m_text, useHighlighter);
    // Scintilla reads this buffer as pairs of a text byte and a style byte, so the length passed
    // is the byte size of the cells.
    view->SendScintilla(Base::SCI_ADDSTYLEDTEXT, (unsigned long)cells.size(), const_cast<char *>(cells.constData()));
    // Wrapping is kept on the printer object itself; printRange reads it back through wrapMode().
    setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

int TEditorPrint::Print(QPrinter &target)
{
    PrepareView();
    // An invalid printTime means "now". The time is fixed once so every page shows the same date
    // and time.
    m_jobTime = printTime.isValid() ? printTime : QDateTime::currentDateTime();
    QPainter painter;
    // If painting cannot start on the target, the page count is reset and nothing prints.
    if (!painter.begin(&target)) {
        m_pageCount = 0;
        return 0;
    }
    const int pages = printRange(m_view.get(), painter);
    painter.end();
    return pages;
}

QString TEditorPrint::ExpandMacros(const QString &text, int page) const
{
    const QLocale locale;
    QString expanded = text;
    // Each macro is replaced wherever it occurs. $LINE$ is replaced only for a page that was
    // measured; otherwise it stays as written.
    expanded.replace(QStringLiteral("$DATE$"), locale.toString(m_jobTime.date(), QLocale::ShortFormat));
    expanded.replace(QStringLiteral("$TIME$"), locale.toString(m_jobTime.time(), QLocale::ShortFormat));
    expanded.replace(QStringLiteral("$PAGENUM$"), QString::number(page));
    expanded.replace(QStringLiteral("$PAGECOUNT$"), QString::number(m_pageCount));
    if (page >= 1 && page <= m_pageFirstLines.size())
        expanded.replace(QStringLiteral("$LINE$"), QString::number(m_pageFirstLines.at(page - 1)));
    return expanded;
}

void TEditorPrint::formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr)
{
    // Metrics are taken on the painter's device so heights come out in device pixels.
    const QFontMetrics headerMetrics(headerFont, painter.device());
    const QFontMetrics footerMetrics(footerFont, painter.device());
    const int headerHeight = LineCount(header) * headerMetrics.height();
    const int footerHeight = LineCount(footer) * footerMetrics.height();
    const QRect headerBand(area.left(), area.top(), area.width(), headerHeight);
    // QRect bottom is inclusive, hence the +1. With the area's bottom at 999 and a 40-pixel
    // footer, the band spans 960 to 999.
    const QRect footerBand(area.left(), area.bottom() - footerHeight + 1, area.width(), footerHeight);
    // The body starts half a header line below the band. For example, two header lines of height
    // 50 end the band at top + 99, so the body starts at top + 124.
    if (headerHeight > 0)
        area.setTop(headerBand.bottom() + headerMetrics.height() / 2);
    if (footerHeight > 0)
        area.setBottom(footerBand.top() - footerMetrics.height() / 2);
    // In measuring mode only the area is trimmed, so measured and drawn pages get identical body
    // areas.
    if (!drawing)
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    if (headerHeight > 0) {
        DrawLines(painter, header, headerFont, headerBand, pagenr);
        // The rule sits a quarter line past the band, inside the half-line gap left for it.
        const int y = headerBand.bottom() + headerMetrics.height() / 4;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    if (footerHeight > 0) {
        DrawLines(painter, footer, footerFont, footerBand, pagenr);
        const int y = footerBand.top() - footerMetrics.height() / 4;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    painter.restore();
}

void TEditorPrint::DrawLines(QPainter &painter, const QList<THeaderFooterEntry> &entries, const QFont &lineFont,
                             const QRect &band, int page) const
{
    painter.setFont(lineFont);
    const int height = QFontMetrics(lineFont, painter.device()).height();
    for (const THeaderFooterEntry &entry : entries) {
        // Entries with a line below 1 are skipped; they also never add rows in LineCount.
        if (entry.line < 1)
            continue;
        // Entry line n takes the n-th row of the band, starting at top + (n - 1) * height.
        const QRect line(band.left(), band.top() + (entry.line - 1) * height, band.width(), height);
        const Qt::Alignment horizontal = entry.alignment == TPrintAlignment::Left    ? Qt::AlignLeft
                                         : entry.alignment == TPrintAlignment::Right ? Qt::AlignRight
                                                                                     : Qt::AlignHCenter;
        // The text is centred vertically in its row, and horizontally centred unless left or right
        // is asked for.
        painter.drawText(line, int(horizontal | Qt::AlignVCenter), ExpandMacros(entry.text, page));
    }
}

int TEditorPrint::printRange(QsciScintillaBase *qsb, QPainter &painter, int from, int to)
{
    m_pageCount = 0;
    m_pageFirstLines.clear();
    if (!qsb)
        return 0;
    // `to` is inclusive: the range ends at the start of line to + 1, or at the end of the text
    // when that position is invalid or beyond it.
    const long start = from > 0 ? qsb->SendScintilla(Base::SCI_POSITIONFROMLINE, from) : 0;
    long end = qsb->SendScintilla(Base::SCI_GETLENGTH);
    if (to >= 0) {
        const long toPosition = qsb->SendScintilla(Base::SCI_POSITIONFROMLINE, to + 1);
        if (toPosition >= 0 && toPosition < end)
            end = toPosition;
    }
    // An empty or invalid range prints nothing and leaves the page count at 0.
    if (start < 0 || start >= end)
        return 0;
    // Magnification and wrapping come from the QsciPrinter settings.
    qsb->SendScintilla(Base::SCI_SETPRINTMAGNIFICATION, magnification());
    qsb->SendScintilla(Base::SCI_SETPRINTWRAPMODE,
                       wrapMode() == QsciScintilla::WrapNone ? Base::SC_WRAP_NONE : Base::SC_WRAP_WORD);
    const QRect page(0, 0, painter.device()->width(), painter.device()->height());

    // The pages are measured first, so every header can name their count.
    QList<long> starts;
    // Each pass formats without drawing, with a first argument of 0, and returns the position just
    // past what fitted on the page. That position becomes the start of the next page.
    for (long position = start; position < end;) {
        starts.append(position);
        QRect area = page;
        formatPage(painter, false, area, int(starts.size()));
        const long next = qsb->SendScintilla(Base::SCI_FORMATRANGE, 0UL, &painter, area, position, end);
        if (next <= position)
            break;  // not even a line fits: stop rather than loop
        position = next;
    }
    m_pageCount = int(starts.size());
    for (const long position : std::as_const(starts))
        m_pageFirstLines.append(int(qsb->SendScintilla(Base::SCI_LINEFROMPOSITION, (unsigned long)position)) + 1);

    // A printer page range of 0 means "not set", so every page prints. toPage is clamped to the
    // measured count, and a fromPage beyond it prints nothing.
    const int first = fromPage() > 0 ? fromPage() : 1;
    const int last = toPage() > 0 ? std::min(toPage(), m_pageCount) : m_pageCount;
    auto *device = dynamic_cast<QPagedPaintDevice *>(painter.device());
    for (int number = first; number <= last; ++number) {
        // A new page is started only between pages, and a failed newPage ends printing. A device
        // that is not paged gets every page drawn on the same surface.
        if (number > first && device && !device->newPage())
            break;
        QRect area = page;
        formatPage(painter, true, area, number);
        // Drawing starts from the measured start of the page with the same area, so the drawn page
        // breaks fall where they were measured.
        qsb->SendScintilla(Base::SCI_FORMATRANGE, 1UL, &painter, area, starts.at(number - 1), end);
    }
    // The total number of measured pages is returned, not the number actually drawn.
    return m_pageCount;
}
