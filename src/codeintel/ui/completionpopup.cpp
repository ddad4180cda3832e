/*
 * Shows code completion as a frameless tool window under the editor's caret. A list model and a
 * painting delegate read their rows from the completion list, a read-only pane shows the focused
 * row's description, and a separate label shows the parameter hint. The list's Changed and
 * ShownChanged callbacks drive Refresh and Shown. ShowList anchors the window and routes the
 * editor's key presses into the list through an event filter, because the window never takes
 * focus. Place sizes and positions the window on the screen, moving it above the line when it
 * would not fit below, and FUpdateLock keeps the scroll and resize handlers from reacting to the
 * window's own changes.
 */
#include "codeintel/ui/completionpopup.h"

#include "codeintel/ui/editmemocodeeditor.h"
#include "lexer/webLexEngine.h"
#include "lexer/webLexHighlighter.h"
#include "lexer/webLexWords.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <stdexcept>

using namespace kx::lexer;

namespace {

// Width in pixels of the picture column; the badge is drawn in its left part.
constexpr int PictureColumn = 20;
constexpr QChar Esc(CompletionKindSeparator);

// The list, the description pane, sizeHint and RowHeight all use this font, so the row heights
// they compute agree.
QFont ListFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

QColor ColourOf(TWebLexColor c, const QColor &fallback)
{
    // Only RGB colours are used; any other kind gives the fallback.
    return c.kind == TWebLexColor::Kind::Rgb ? QColor(c.r, c.g, c.b) : fallback;
}

// The picture of a proposal: a small badge with a letter.
void DrawPicture(QPainter &p, const QRect &cell, TCodeCompletionImage image)
{
    struct Look {
        char Letter;
        QRgb Colour;
    };
    static const Look looks[] = {
        {0, 0},          {'<', 0x3c78b4}, {'/', 0x3c78b4}, {'&', 0x8a5a00}, {'=', 0x6a8a2a}, {'T', 0x707070},
        {'P', 0x2a7a6a}, {'v', 0x6a8a2a}, {'$', 0x9a3c8a}, {'c', 0x8a6a00}, {'f', 0x2a5ab4}, {'C', 0xb4502a},
        {'I', 0x6a4ab4}, {'k', 0x505050},
    };
    // An image value past the table is clamped to its last entry. Entry zero has no letter, so
    // nothing is drawn for it.
    const Look &look = looks[std::min<size_t>(image, std::size(looks) - 1)];
    if (!look.Letter)
        return;
    // The badge is 15 px square, and shorter on rows less than 17 px high.
    const QRect badge(cell.left() + 2, cell.top() + 1, 15, std::min(15, cell.height() - 2));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(badge, 3, 3);
    p.fillPath(path, QColor(look.Colour));
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QString(QChar(look.Letter)));
    p.restore();
}

} // namespace

// ---------------------------------------------------------------- rows

class TCompletionRows : public QAbstractListModel {
public:
    explicit TCompletionRows(TCodeCompletionList &list, QObject *parent) : QAbstractListModel(parent), FList(list) {}
    // A flat list: a valid parent index has no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : FList.RowCount(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        TCodeInsight *provider = FList.Provider();
        // Gives an empty value when there is no provider or the row is at or past the list's
        // current count.
        if (!provider || !index.isValid() || index.row() >= FList.RowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            // The row text without the first two kind separators.
            QString text = provider->GetItemDisplay(index.row());
            // Example: "kind", a separator, a separator and "name" give "kindname". With one
            // separator only that one is removed.
            for (int i = 0; i < 2; ++i) {
                const qsizetype at = text.indexOf(Esc);
                if (at >= 0)
                    text.remove(at, 1);
            }
            return text;
        }
        return {};
    }
    // An empty reset makes the views query rowCount and data again; the model keeps no copy of the
    // rows.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TCodeCompletionList &FList;
};

// Paints a row: picture column, then the kind column in blue and the name
// coloured by a highlighter of its own.
class TCompletionRowPainter : public QStyledItemDelegate {
public:
    TCompletionRowPainter(TCodeCompletionList &list, QObject *parent)
        : QStyledItemDelegate(parent), FList(list), FEngine(std::make_unique<TWebLexEngine>()),
          FHighlighter(std::make_unique<TWebLexHtmlSyn>())
    {
        // The highlighter gets fixed options of its own, independent of any editor's settings.
        FHighlighter->SetEngine(FEngine.get());
        TWebLexOptionsBase &o = FHighlighter->OptionsBase();
        o.SetHtmlVersion(shvXHtml10Transitional);
        o.SetCssVersion(scvCss21);
        o.SetPhpVersion(spvPhp5);
        o.SetPhpShortOpenTag(true);
        o.SetPhpAspTags(false);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Font height plus 3, the same value as RowHeight.
        return {option.rect.width(), QFontMetrics(ListFont()).height() + 3};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TCodeInsight *provider = FList.Provider();
        if (!provider || index.row() >= FList.RowCount())
            return;
        // The focused row comes from the completion list, not from the view's selection.
        const bool focused = index.row() == FList.Focused();
        const QPalette &pal = option.palette;
        const QRect r = option.rect;
        p->save();
        p->setFont(ListFont());
        // The picture column keeps the base colour; only the text part of the focused row is
        // highlighted.
        p->fillRect(QRect(r.left(), r.top(), PictureColumn, r.height()), pal.base());
        DrawPicture(*p, QRect(r.left(), r.top(), PictureColumn, r.height()), provider->GetItemImage(index.row()));
        p->fillRect(QRect(r.left() + PictureColumn, r.top(), r.width() - PictureColumn, r.height()),
                    focused ? pal.highlight() : pal.base());
        QString text = provider->GetItemDisplay(index.row());
        int x = r.left() + PictureColumn + 4;
        const QFontMetrics fm(p->font());
        const int baseline = r.top() + 2 + fm.ascent();
        const qsizetype esc = text.indexOf(Esc);
        if (esc >= 0) {
            const QString kind = text.left(esc);
            QString name = text.mid(esc + 1);
            bool wide = false;
            if (name.startsWith(Esc)) {
                name.remove(0, 1);
                wide = true;
            }
            // Example: a kind 30 px wide without a second separator gets a 50 px column, and the
            // name starts 55 px further right. With a second separator the column is 100 px.
            const int column = std::max(fm.horizontalAdvance(kind), wide ? 100 : 50);
            // The kind is drawn in blue, or in the highlighted-text colour on the focused row.
            p->setPen(focused ? pal.highlightedText().color() : QColor(Qt::blue));
            p->drawText(QRect(x, r.top(), column, r.height()), Qt::AlignRight | Qt::AlignVCenter, kind);
            x += column + 5;
            text = name;
        }
        // An invalid colour is passed when the row is not focused, so DrawTokens keeps the
        // highlighter's colours.
        DrawTokens(*p, provider, text, x, baseline, focused ? pal.highlightedText().color() : QColor());
        p->restore();
    }

private:
    // A start that puts the highlighter in the state of the list's rows.
    QString Lead(const TCodeInsight *provider) const
    {
        // Example: cmCssValue with OwnerId 3 gives "<style>p{", the third CSS property name and
        // ":". OwnerId is 1-based, and 0 selects the fallback text.
        switch (provider->CompletionMode) {
        case cmHtmlEntity:
        case cmHtmlTemplate:
        case cmHtmlOpenTag:
        case cmHtmlCloseTag:
            return {};
        case cmHtmlAttribute:
            return provider->OwnerId > 0 ? QStringLiteral("<%1 ").arg(QLatin1String(MLTags[provider->OwnerId - 1]))
                                         : QStringLiteral("<div ");
        case cmCssTag:
            return QStringLiteral("<style>");
        case cmCssProperty:
            return QStringLiteral("<style>p{");
        case cmCssValue:
            return provider->OwnerId > 0
                       ? QStringLiteral("<style>p{%1:").arg(QLatin1String(CssProps[provider->OwnerId - 1]))
                       : QStringLiteral("<style>p{color:");
        case cmPhp:
        case cmPhpMember:
            return QStringLiteral("<?php ");
        }
        // Reached only for a mode not listed in the switch.
        throw std::logic_error("CompletionMode not handled!");
    }

    void DrawTokens(QPainter &p, const TCodeInsight *provider, const QString &text, int x, int baseline,
                    const QColor &forced) const
    {
        const QString lead = Lead(provider);
        const QString line = lead + text;
        const std::u16string wide(reinterpret_cast<const char16_t *>(line.utf16()), size_t(line.size()));
        TWebLexBase &h = *FHighlighter;
        // Resetting the range keeps the previous row's end state out of this row.
        h.ResetRange();
        h.SetLine(wide, 0);
        bool plain = false;
        const QFont base = p.font();
        for (; !h.GetEol(); h.Next()) {
            const int pos = h.GetTokenPos();
            const int end = pos + h.GetTokenLen();
            // Tokens lying wholly in the lead are skipped; a token that crosses the lead's end is
            // cut there.
            if (end <= lead.size())
                continue;
            // Example: with the 6-character lead "<?php ", a token at position 4 of length 5 is
            // drawn from position 6 with 3 characters.
            const QString token = line.mid(std::max<int>(pos, int(lead.size())), end - std::max<int>(pos, int(lead.size())));
            QFont font = base;
            QColor colour(Qt::black);
            // After the first PHP variable or symbol token, the rest of the row is drawn black,
            // with bold and italic off.
            if (!plain) {
                if (const TWebLexAttribute *a = h.GetTokenAttribute()) {
                    colour = ColourOf(a->Foreground(), Qt::black);
                    font.setBold(a->Style() & fsBold);
                    font.setItalic(a->Style() & fsItalic);
                }
            }
            if (forced.isValid())
                colour = forced;
            p.setFont(font);
            p.setPen(colour);
            p.drawText(x, baseline, token);
            // The advance uses the token's own font, so bold tokens do not run into the next one.
            x += QFontMetrics(font).horizontalAdvance(token);
            if (h.GetTokenKind() == wtkPhpVariable || h.GetTokenKind() == wtkPhpSymbol)
                plain = true;
        }
        p.setFont(base);
    }

    TCodeCompletionList &FList;
    std::unique_ptr<TWebLexEngine> FEngine;
    std::unique_ptr<TWebLexBase> FHighlighter;
};

// ---------------------------------------------------------------- the pop-up

TWebLexCodeCompletion::TWebLexCodeCompletion(TCodeCompletion &completion)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FCompletion(completion)
{
    setObjectName(QStringLiteral("WebLexCodeCompletion"));
    // The window is shown without activation and takes no focus, so the editor keeps the keyboard;
    // keys reach the list through eventFilter.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMinimumWidth(100);
    // Only the starting size; Place sets the height and keeps the width.
    resize(410, 209);

    FRows = new TCompletionRows(FList, this);
    FPainter = new TCompletionRowPainter(FList, this);
    FView = new QListView(this);
    FView->setObjectName(QStringLiteral("VT"));
    FView->setModel(FRows);
    FView->setItemDelegate(FPainter);
    FView->setFocusPolicy(Qt::NoFocus);
    FView->setFont(ListFont());
    FView->setUniformItemSizes(true);
    FView->setFrameShape(QFrame::NoFrame);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FDoc = new QPlainTextEdit(this);
    FDoc->setObjectName(QStringLiteral("Doc"));
    FDoc->setReadOnly(true);
    FDoc->setFocusPolicy(Qt::NoFocus);
    FDoc->setFont(ListFont());
    FDoc->setFrameShape(QFrame::NoFrame);
    FDoc->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FDoc->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FDoc->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #fbf6e4; }"));
    // Hidden until Refresh finds a description.
    FDoc->hide();

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(1, 1, 1, 1);
    FLayout->setSpacing(0);
    FLayout->addWidget(FView);
    FLayout->addWidget(FDoc);
    auto *grip = new QSizeGrip(this);
    grip->setFixedSize(10, 10);
    // Dragging the grip resizes the window, which resizeEvent turns into a whole number of rows.
    FLayout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);

    // A click only moves the focus. A double-click accepts the selection and closes the list when
    // accepting fails.
    connect(FView, &QListView::clicked, this, [this](const QModelIndex &index) { FList.SetFocused(index.row()); });
    connect(FView, &QListView::doubleClicked, this, [this] {
        if (!FList.AcceptSelected())
            FList.Close();
    });
    // The focus follows the view when the list is scrolled.
    connect(FView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Changes made by Refresh or Place under the lock are ignored, and so are changes while no
        // row is focused.
        if (FUpdateLock > 0 || FList.Focused() < 0)
            return;
        // The rows under the first and last pixel of the viewport; a row of -1 means none there.
        const int first = FView->indexAt(QPoint(1, 1)).row();
        const int last = FView->indexAt(QPoint(1, FView->viewport()->height() - 2)).row();
        if (first >= 0 && FList.Focused() < first)
            FList.SetFocused(first);
        else if (last >= 0 && FList.Focused() > last)
            FList.SetFocused(last);
    });
    // The list reports changes through these callbacks. The destructor clears the first two.
    FList.Changed = [this] { Refresh(); };
    FList.ShownChanged = [this](bool shown) { Shown(shown); };
    FList.UpdateParamHint = [this] { FCompletion.UpdateParamHint(); };
    // Registers this pop-up with the completion object; the destructor undoes this only while it
    // is still the one registered.
    FCompletion.SetPopup(this);
}

TWebLexCodeCompletion::~TWebLexCodeCompletion()
{
    FList.Changed = nullptr;
    FList.ShownChanged = nullptr;
    if (FCompletion.Popup() == this)
        FCompletion.SetPopup(nullptr);
    // Removes the filter from the editor so no more keys are taken.
    RouteKeysFrom(nullptr);
}

int TWebLexCodeCompletion::RowHeight() const { return QFontMetrics(ListFont()).height() + 3; }

void TWebLexCodeCompletion::RouteKeysFrom(QWidget *editor)
{
    if (FEditorWidget)
        FEditorWidget->removeEventFilter(this);
    FEditorWidget = editor;
    if (FEditorWidget)
        FEditorWidget->installEventFilter(this);   // after the editor's own: sees the keys first
}

void TWebLexCodeCompletion::ShowList(TCodeInsight &provider)
{
    auto *editor = qobject_cast<TEditMemoCodeEditor *>(provider.Editor());
    if (editor) {
        const TCodePosition caret = editor->Caret();
        // The list starts under the first character of the typed word.
        const QRect cell = editor->ScreenCell({std::max(1, caret.Column - int(provider.Prefix.size())), caret.Line});
        // The anchor is 1 px left of the cell and 1 px below it. The line height is kept for
        // placing the window above the line.
        FAnchor = QPoint(cell.left() - 1, cell.bottom() + 1);
        FLineHeight = cell.height();
    }
    // Reset so every new list first tries to open below the line.
    FPlacedAbove = false;
    FList.Show(provider);
    // Keys are routed only when the list really became visible; with no editor of this type,
    // routing is turned off.
    if (FList.Visible())
        RouteKeysFrom(editor ? editor->Widget() : nullptr);
}

void TWebLexCodeCompletion::Shown(bool shown)
{
    if (shown) {
        // The model is reset before Place, so the view reads the new rows.
        FRows->Reset();
        Place();
        show();
        raise();
        return;
    }
    // Hiding stops key routing and resets the placement, so the next list starts below again.
    RouteKeysFrom(nullptr);
    FPlacedAbove = false;
    hide();
    FRows->Reset();
}

void TWebLexCodeCompletion::Refresh()
{
    // The lock stops the scroll-bar handler from moving the focus while the view is reset and
    // scrolled here.
    ++FUpdateLock;
    FRows->Reset();
    const int focused = FList.Focused();
    if (focused >= 0) {
        const QModelIndex index = FRows->index(focused);
        FView->setCurrentIndex(index);
        FView->scrollTo(index);
    } else {
        FView->clearSelection();
        FView->scrollToTop();
    }
    const QString description = FList.Description();
    if (FDoc->toPlainText() != description)
        FDoc->setPlainText(description);
    FDoc->setVisible(!description.isEmpty());
    if (!description.isEmpty()) {
        // Lines as wrapped at the pane's width, at most five.
        QTextDocument doc;
        doc.setDefaultFont(ListFont());
        doc.setPlainText(description);
        // Wrapped at the window width less 24 px, but no narrower than 50 px.
        doc.setTextWidth(std::max(50, width() - 24));
        int lines = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            lines += std::max(1, b.layout()->lineCount());
        // Example: two paragraphs that wrap to 4 and 3 lines give 7, clamped to 5; an empty line
        // counts as 1.
        FDocRowCount = std::clamp(lines, 1, 5);
    }
    // Placed only while visible; Shown places the window when it appears.
    if (FList.Visible())
        Place();
    --FUpdateLock;
}

void TWebLexCodeCompletion::Place()
{
    ++FUpdateLock;
    QScreen *screen = QGuiApplication::screenAt(FAnchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen a fixed work area is used.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const int listHeight = FRowCount * RowHeight();
    const int docHeight = FDoc->isVisible() ? FDocRowCount * QFontMetrics(ListFont()).lineSpacing() + 8 : 0;
    // Example: 10 rows of 17 px give 170. Three description lines of 15 px give 53. The window is
    // then 235 px high.
    const int height = listHeight + docHeight + 12;   // margins and the grip
    const int w = std::max(width(), 100);
    FView->setFixedHeight(listHeight);
    if (FDoc->isVisible())
        FDoc->setFixedHeight(docHeight);
    int left = std::max(FAnchor.x(), work.left());
    if (left + w > work.right())
        left = std::max(work.left(), work.right() - w);
    int top = std::max(FAnchor.y(), work.top());
    // Once above, the window stays above while shown, so it does not jump between the two places
    // as the list changes.
    const bool above = FPlacedAbove || top + height > work.bottom();
    FLayout->removeWidget(FDoc);
    // Above the line the description goes first, which keeps the list next to the line.
    FLayout->insertWidget(above ? 0 : 1, FDoc);
    if (above) {
        // The anchor is under the line, so subtracting the height and the line height puts the
        // window's bottom above the line.
        top = FAnchor.y() - height - FLineHeight;
        FPlacedAbove = true;
    }
    setGeometry(left, top, w, height);
    if (FList.Focused() >= 0)
        FView->scrollTo(FRows->index(FList.Focused()));
    --FUpdateLock;
}

void TWebLexCodeCompletion::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Resizes done under the lock, a first resize without an old size, and resizes while hidden
    // are ignored.
    if (FUpdateLock > 0 || !event->oldSize().isValid() || !FList.Visible())
        return;
    // Sized by the user: whole rows, at least three.
    const int delta = event->size().height() - event->oldSize().height();
    // Example: 10 rows of 17 px dragged 40 px taller give 12 rows. A 10 px drag gives 0 extra
    // rows, and a large shrink stops at 3.
    const int rows = std::max(3, FRowCount + delta / RowHeight());
    if (rows != FRowCount) {
        FRowCount = rows;
        Place();
    }
}

bool TWebLexCodeCompletion::eventFilter(QObject *watched, QEvent *event)
{
    // Any other object, hidden list, nested call or other event type goes on unchanged.
    if (watched != FEditorWidget || !FList.Visible() || FSending || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // While the list handles the key, key presses sent to the editor pass this filter untouched.
    FSending = true;
    bool taken = FList.Key(key->key(), key->modifiers());
    // Typed text the list did not take is fed to it one character at a time. Keys with Control or
    // Meta, and keys without text, go on to the editor.
    if (!taken && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty()) {
        for (QChar c : key->text())
            FList.Char(c);
        taken = true;
    }
    FSending = false;
    // True swallows the key, so the editor does not get it.
    return taken;
}

// ---------------------------------------------------------------- the hint

TWebLexParamHint::TWebLexParamHint()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("ParamHint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::RichText);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; }"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
}

void TWebLexParamHint::ShowHint(TCodeEditor *editor, const TCodeParamHint &hint)
{
    setText(hint.RichText());
    // Sized before placement, because the placement uses height() and width().
    adjustSize();
    if (auto *e = qobject_cast<TEditMemoCodeEditor *>(editor)) {
        const QRect caret = e->ScreenCell(e->Caret());
        // Above the call's line, starting at its opening parenthesis; below
        // the caret's line when the list is above it or the screen ends.
        const QRect call = e->ScreenCell(hint.CallPosition);
        // Example: a 20 px high hint sits 22 px above the top of the cell at the call position, 1
        // px to its left.
        QPoint at(call.left() - 1, call.top() - height() - 2);
        QScreen *screen = QGuiApplication::screenAt(caret.center());
        const QRect work = screen ? screen->availableGeometry() : QRect();
        // When the hint asks to be below the caret, or would rise past the top of the screen, it
        // goes 2 px below the caret's line.
        if (hint.BelowCaret || (work.isValid() && at.y() < work.top()))
            at = QPoint(call.left() - 1, caret.bottom() + 2);
        if (work.isValid())
            at.setX(std::clamp(at.x(), work.left(), std::max(work.left(), work.right() - width())));
        move(at);
    }
    // For an editor of any other type the hint is shown where it already is.
    show();
    raise();
}
