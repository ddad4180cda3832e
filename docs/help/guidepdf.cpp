// Prints one HTML page to a PDF file on A4 paper, the way the user guide is
// shipped: kestrix-guidepdf PAGE.html OUT.pdf
// The page is laid out by QTextDocument, so it keeps to the HTML subset that
// class reads (headings, paragraphs, lists, tables, <code>). The output is
// written beside the target and moved over it only when complete, so an
// interrupted build never leaves half a guide behind.

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cstdio>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "kestrix-guidepdf: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Only fonts are needed: no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: kestrix-guidepdf PAGE.html OUT.pdf"));

    QFile page(args[1]);
    if (!page.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(args[1], page.errorString()));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));
    if (document.isEmpty())
        return Fail(QStringLiteral("%1: no text").arg(args[1]));

    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("%1: %2").arg(args[2], out.errorString()));
    {
        QPdfWriter writer(&out);
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("Kestrix"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 16, 18, 20), QPageLayout::Millimeter));
        // Laid out on the writer itself, so point sizes come out as points
        // and the page breaks the page asks for fall where they print.
        document.documentLayout()->setPaintDevice(&writer);
        const QRectF body = writer.pageLayout().paintRectPixels(writer.resolution());
        document.setPageSize(body.size());
        QPainter painter(&writer);
        QFont numberFont = document.defaultFont();
        numberFont.setPointSizeF(8);
        const int pages = document.pageCount();
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -page * body.height());
            document.drawContents(&painter, QRectF(0, page * body.height(), body.width(), body.height()));
            painter.restore();
            painter.setFont(numberFont);
            painter.drawText(QRectF(0, body.height(), body.width(), writer.resolution() / 3.0),
                             Qt::AlignHCenter | Qt::AlignBottom, QString::number(page + 1));
        }
        if (!painter.end())
            return Fail(QStringLiteral("%1: the PDF could not be finished").arg(args[2]));
    }
    if (out.size() == 0 || !out.commit())
        return Fail(QStringLiteral("%1: %2").arg(args[2], out.errorString()));
    return 0;
}
