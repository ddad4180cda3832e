/*
 * The modal editor for one named library entry, either a snippet or a template. Setup fills the
 * caption, name, body and optional syntax colouring. Name and Body are read back after the dialog
 * is accepted. Font and lexer come from the process-wide Look hooks, which stay empty until
 * RegisterLibrary fills them. UpdateState runs on every edit, so Ok is enabled only while both
 * name and body are non-empty. The body's own context menu is rebuilt each time it opens, from the
 * editor's undo, selection and clipboard state.
 */
#include "library/ui/snippetdialog.h"

#include "platform/safewrite.h"
#include "documents/textdocument.h"
#include "library/snippets.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx::library {

TSnippetDialogLook &Tdlg_snippet::Look()
{
    // One shared instance for all dialogs. With empty hooks the editor keeps its default font and
    // gets no lexer.
    static TSnippetDialogLook look;
    return look;
}

Tdlg_snippet::Tdlg_snippet(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("dlg_snippet"));
    resize(520, 420);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("panel_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral(
        "#panel_header { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54));"
        " border-bottom: 1px solid black; }"));
    lbl_header = new QLabel(header);
    lbl_header->setObjectName(QStringLiteral("lbl_header"));
    lbl_header->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 12pt;"));
    lbl_description = new QLabel(header);
    lbl_description->setObjectName(QStringLiteral("lbl_description"));
    lbl_description->setStyleSheet(QStringLiteral("color: white;"));
    // Hidden from the start; Setup sets its text but does not show it.
    lbl_description->hide();
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(lbl_header);
    headerLayout->addWidget(lbl_description);

    edt_snippetname = new QLineEdit(this);
    edt_snippetname->setObjectName(QStringLiteral("edt_snippetname"));

    SnippetMemo = new QsciScintilla(this);
    SnippetMemo->setObjectName(QStringLiteral("SnippetMemo"));
    SnippetMemo->setUtf8(true);
    SnippetMemo->setWrapMode(QsciScintilla::WrapWord);
    SnippetMemo->setTabIndents(false);
    SnippetMemo->setCaretLineVisible(true);
    SnippetMemo->setCaretLineBackgroundColor(QColor(0xFF, 0xFF, 0xE1));
    SnippetMemo->setExtraDescent(1);
    SnippetMemo->setEdgeMode(QsciScintilla::EdgeNone);
    SnippetMemo->setMarginWidth(1, 0);
    // A custom policy replaces the editor's built-in menu with Popupmenu, which is set up just
    // below.
    SnippetMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    if (Look().font)
        SnippetMemo->setFont(Look().font());

    auto *hint = new QLabel(QStringLiteral("Right-click in the edit-field below to see more options... "), this);
    btn_ok = new QPushButton(QStringLiteral("Ok"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    auto *form = new QVBoxLayout;
    form->setContentsMargins(10, 8, 10, 10);
    form->addWidget(new QLabel(QStringLiteral("Name:"), this));
    form->addWidget(edt_snippetname);
    form->addWidget(new QLabel(QStringLiteral("Content:"), this));
    form->addWidget(hint);
    form->addWidget(SnippetMemo, 1);
    form->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addLayout(form, 1);

    Popupmenu = new QMenu(this);
    Popupmenu->setObjectName(QStringLiteral("Popupmenu"));
    btn_import = Popupmenu->addAction(QStringLiteral("Import..."), this, &Tdlg_snippet::Import);
    btn_cursor = Popupmenu->addAction(QStringLiteral("Insert Cursor Position"), this, &Tdlg_snippet::InsertCursorPosition);
    Popupmenu->addSeparator();
    m_undo = Popupmenu->addAction(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), SnippetMemo,
                                  &QsciScintilla::undo);
    m_redo = Popupmenu->addAction(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), SnippetMemo,
                                  &QsciScintilla::redo);
    Popupmenu->addSeparator();
    m_cut = Popupmenu->addAction(QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), SnippetMemo,
                                 &QsciScintilla::cut);
    m_copy = Popupmenu->addAction(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), SnippetMemo,
                                  &QsciScintilla::copy);
    m_paste = Popupmenu->addAction(QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), SnippetMemo,
                                   &QsciScintilla::paste);
    Popupmenu->addSeparator();
    m_selectAll = Popupmenu->addAction(QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), this,
                                       [this] { SnippetMemo->selectAll(); });

    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edt_snippetname, &QLineEdit::textChanged, this, &Tdlg_snippet::UpdateState);
    connect(SnippetMemo, &QsciScintilla::textChanged, this, &Tdlg_snippet::UpdateState);
    connect(SnippetMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupmenuPopup();
        Popupmenu->popup(SnippetMemo->mapToGlobal(pos));
    });
    // Sets the initial state: Ok starts disabled while the name and body are both empty.
    UpdateState();
}

void Tdlg_snippet::Setup(const TEntryDialogSetup &setup)
{
    setWindowTitle(setup.caption);
    lbl_header->setText(setup.caption);
    lbl_description->setText(setup.description);
    edt_snippetname->setText(setup.name);
    // A lexer is made only when the setup names a syntax and a lexer hook exists. It gets the same
    // font as the editor so coloured text keeps the dialog's font, and SnippetMemo is passed as
    // the lexer's parent.
    if (setup.bodySyntax && Look().lexer) {
        const QFont font = Look().font ? Look().font() : SnippetMemo->font();
        if (QsciLexer *lexer = Look().lexer(*setup.bodySyntax, font, SnippetMemo))
            SnippetMemo->setLexer(lexer);
    }
    SnippetMemo->setText(setup.body);
    // Hides the marker action for uses where a caret marker has no meaning.
    btn_cursor->setVisible(setup.cursorItemVisible);
    // Re-evaluates Ok for the values just filled in, for example enabled when editing an existing
    // entry with a name and body.
    UpdateState();
}

QString Tdlg_snippet::Name() const
{
    return edt_snippetname->text();
}

QString Tdlg_snippet::Body() const
{
    return SnippetMemo->text();
}

void Tdlg_snippet::UpdateState()
{
    // length() counts the editor's content, so any body of at least one character counts. A name
    // "a" with an empty body leaves Ok disabled.
    btn_ok->setEnabled(!edt_snippetname->text().isEmpty() && SnippetMemo->length() > 0);
}

void Tdlg_snippet::PopupmenuPopup()
{
    // Refreshed just before each pop-up so the items match the editor and clipboard at that
    // moment.
    m_undo->setEnabled(SnippetMemo->isUndoAvailable());
    m_redo->setEnabled(SnippetMemo->isRedoAvailable());
    m_cut->setEnabled(SnippetMemo->hasSelectedText());
    m_copy->setEnabled(SnippetMemo->hasSelectedText());
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    m_paste->setEnabled(clip && clip->hasText());
}

void Tdlg_snippet::InsertCursorPosition()
{
    // Puts kCursorMarker in place of the selection. When the snippet is inserted into a document,
    // the caret goes where this marker stood.
    SnippetMemo->replaceSelectedText(QLatin1String(kCursorMarker));
}

void Tdlg_snippet::Import()
{
    const QString path = LibraryDialogs().openFileName(this);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const LoadResult<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes.ok()) {
        // A read failure without its own message gets a generic one naming the path.
        LibraryDialogs().error(this, bytes.error.isEmpty() ? QStringLiteral("\"%1\" could not be read.").arg(path)
                                                           : bytes.error);
        return;
    }
    // Decoding uses default codec options, so no encoding can be chosen here.
    const TIoResult<TDecodedText> text = decodeDocumentBytes(bytes.value, TCodecOptions{});
    if (!text.ok()) {
        LibraryDialogs().error(this, text.error);
        return;
    }
    // The editor and the snippet file end a text at its first NUL: a binary
    // file would be kept cut short without a word.
    if (text.value.text.contains(QChar(u'\0'))) {
        LibraryDialogs().error(this, QStringLiteral("\"%1\" is not a text file; a snippet can hold text only.").arg(path));
        return;
    }
    // The imported text takes the place of the current selection in the body.
    SnippetMemo->replaceSelectedText(text.value.text);
}

void Tdlg_snippet::keyPressEvent(QKeyEvent *event)
{
    // Escape acts as Cancel. Other keys go to QDialog, where Enter triggers the default Ok button.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kx::library
