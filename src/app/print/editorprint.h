#pragma once
// The print component of the main window: a QScintilla printer that prints
// a document's text as its editor coloured it, with header and footer lines
// whose texts may hold the macros $DATE$, $TIME$, $PAGENUM$, $PAGECOUNT$ and
// $LINE$ (the number of the page's first line, as the line numbers count).
//
// The text is copied into a print view of its own (text and style bytes),
// so what is printed (all of it, or only a selection), its line numbers,
// font and colours never touch the document's editor.

#include "documents/exporters.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>

#include <Qsci/qsciprinter.h>

#include <memory>

class QPainter;
class QsciScintillaBase;

enum class TPrintAlignment { Left, Right, Center };

// One text of the header or the footer, on its line (from 1) and side.
struct THeaderFooterEntry
{
    QString text;
    int line = 1;
    TPrintAlignment alignment = TPrintAlignment::Left;
};

class TEditorPrint : public QsciPrinter
{
public:
    TEditorPrint();
    ~TEditorPrint() override;

    // What to print.
    void SetText(const TStyledText &text);
    const TStyledText &Text() const { return m_text; }

    // The job's settings; they take effect at the next Print.
    bool colors = true;          // off: black on white
    bool useHighlighter = true;  // off: every character in the plain style
    bool lineNumbers = false;
    bool wrap = true;
    int tabWidth = 4;
    QFont font{QStringLiteral("Courier New"), 10};
    QFont headerFont{QStringLiteral("Courier New"), 12};
    QFont footerFont{QStringLiteral("Courier New"), 12};
    QList<THeaderFooterEntry> header;
    QList<THeaderFooterEntry> footer;
    // The moment $DATE$ and $TIME$ stand for; invalid: when Print starts.
    QDateTime printTime;

    // Paints the pages of the printer's page range (all when it has none)
    // on `target`: this printer, or the preview's. Returns the job's number
    // of pages, 0 when there was nothing to print.
    int Print(QPrinter &target);
    int PageCount() const { return m_pageCount; }
    // A header or footer text with its macros filled in.
    QString ExpandMacros(const QString &text, int page) const;

    // QsciPrinter: the header and footer around each page, and the text's
    // pages with the page count known before the first is drawn.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr) override;
    using QsciPrinter::printRange;
    int printRange(QsciScintillaBase *qsb, QPainter &painter, int from = -1, int to = -1) override;

private:
    void PrepareView();
    void DrawLines(QPainter &painter, const QList<THeaderFooterEntry> &entries, const QFont &font,
                   const QRect &band, int page) const;

    TStyledText m_text;
    std::unique_ptr<QsciScintillaBase> m_view;
    QDateTime m_jobTime;
    int m_pageCount = 0;
    QList<int> m_pageFirstLines;  // of each page, from 1
};
