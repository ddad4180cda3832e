/*
 * Links the library pages to the main window: it loads lists with error reporting, inserts
 * snippets, starts documents from templates or new-document kinds, and drops dragged snippets into
 * editors. TLibrary watches every application event through a filter installed in the constructor
 * and removed in the destructor, and it acts only on drags carrying the snippet MIME type over an
 * editor viewport. Insertions go to the active document in its edit view, and these paths end by
 * giving the active editor focus back.
 */
#include "library/ui/libraryservices.h"

#include "documents/ansicodepage.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"
#include "documents/mainservices.h"
#include "documents/newdocument.h"
#include "library/snippets.h"
#include "library/ui/librarydialogs.h"
#include "library/ui/snippetpanel.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace kx::library {

TLibrary::TLibrary(IMainServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_lists([&services] { return services.UserDataFolder(); })
{
    qApp->installEventFilter(this);
}

TLibrary::~TLibrary()
{
    // During shutdown qApp may already be gone, and then there is no filter left to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

void TLibrary::SetSnippetPanel(TSnippetPanel *panel)
{
    m_snippetPanel = panel;
}

TSnippetPanel *TLibrary::SnippetPanel() const
{
    return m_snippetPanel;
}

TCategoryList *TLibrary::List(TListKind kind, int category, QWidget *reportTo)
{
    TCategoryList *list = m_lists.List(kind, category);
    // A list is loaded on its first request; a list that reports itself loaded is returned as it
    // is.
    if (list && !list->Loaded()) {
        const QString error = list->EnsureLoaded();
        // At start the list joins the start-up report: a box now would
        // stop the start until it is answered.
        if (!error.isEmpty() && !m_services.ReportAtStartup(error))
            LibraryDialogs().error(reportTo, error);
    }
    return list;
}

TMainChildForm *TLibrary::EditableDocument() const
{
    TMainChildForm *form = m_services.ActiveDocument();
    // Only a document shown in its edit view takes insertions, and any other view counts as none.
    return form && form->View() == TDocumentView::Edit ? form : nullptr;
}

QString TLibrary::TabText() const
{
    return library::TabText(m_services.SettingChecked(QStringLiteral("chkEditorTabsToSpaces")),
                            m_services.SettingNumber(QStringLiteral("intEditorTabWidthUpDownSmall")));
}

bool TLibrary::InsertSnippet(const QString &content)
{
    TMainChildForm *form = EditableDocument();
    if (!form)
        return false;
    TEditMemo *editor = form->EditMemo();
    // With a selection the plan may wrap it; otherwise the text goes in at the caret.
    const bool selection = editor->selAvail();
    const TSnippetInsertion plan = PlanSnippetInsertion(content, selection, TabText());
    if (plan.kind == TSnippetInsertion::Kind::Wrap) {
        m_services.WrapSelection(plan.text, plan.close);
    } else {
        // The start is read before setSelText replaces the selection, and caretOffset counts from
        // where the text begins. For example, a start of 40 with an offset of 5 leaves the caret
        // at 45.
        const int start = selection ? editor->selStart() : editor->caretIndex();
        // One undo block, so a single undo takes back the whole insertion.
        editor->beginUndoBlock();
        editor->keepSelectionInUndo();
        editor->setSelText(plan.text);
        editor->setCaretIndex(start + plan.caretOffset);
        editor->endUndoBlock();
    }
    FocusBack();
    return true;
}

TMainChildForm *TLibrary::UseTemplate(int category, const QString &content)
{
    QString text = content;
    // Tabs in the template become the editor's configured tab text before the document is filled.
    text.replace(QLatin1Char('\t'), TabText());
    TMainChildForm *form = m_services.NewDocument();
    if (!form)
        return nullptr;
    form->SetSyntax(TemplateSyntax(category, m_services.SettingChecked(QStringLiteral("cb_intelligent_highlighter"))));
    TEditMemo *editor = form->EditMemo();
    editor->setText(text);
    // The filled text cannot be undone away, and the new document starts unmodified.
    editor->clearUndo();
    editor->setModified(false);
    FocusBack();
    return form;
}

TMainChildForm *TLibrary::NewDocumentOfKind(const TNewDocumentKind &kind)
{
    TMainChildForm *form = m_services.NewDocument();
    if (!form)
        return nullptr;
    form->SetSyntax(kind.syntax);
    // A negative sqlDialect means the kind sets none.
    if (kind.sqlDialect >= 0)
        form->SetSqlDialect(kind.sqlDialect);
    TEditMemo *editor = form->EditMemo();
    const TAuthorDetails author{m_services.SettingText(QStringLiteral("edtAuthorName")),
                                m_services.SettingText(QStringLiteral("edtAuthorEmail")),
                                m_services.SettingText(QStringLiteral("edtAuthorCompany"))};
    if (kind.text == TNewDocumentKind::Text::Php) {
        // The PHP template is filled with the author details and the current time, and the fill
        // also says where the caret goes.
        const TFilledTemplate filled = FillPhpTemplate(m_services.PhpTemplate(), author, QDateTime::currentDateTime());
        editor->setText(filled.text);
        editor->setCaretIndex(filled.caretIndex);
    } else if (kind.text == TNewDocumentKind::Text::Html) {
        // The page declares the encoding it will be saved in.
        const QString charset = HtmlCharsetOf(
            form->Encoding(), codePageOfSetting(m_services.SettingText(QStringLiteral("edtCodePages"))));
        editor->setText(HtmlTemplateText(m_services.SettingNumber(QStringLiteral("cbVersionHTML")), author.name,
                                         form->FileName(), charset));
        form->SetDefaultExt(QStringLiteral("html"));
        // Column 1 of the HTML template's fixed caret line.
        editor->setCaretXY({1, kHtmlTemplateCaretLine});
    }
    editor->clearUndo();
    editor->setModified(false);
    editor->ensureCaretVisible();
    FocusBack();
    return form;
}

void TLibrary::FocusBack()
{
    if (TMainChildForm *form = m_services.ActiveDocument())
        form->EditMemo()->setFocus();
}

bool TLibrary::IsSnippetDrag(const QMimeData *data)
{
    return data && data->hasFormat(QLatin1String(SnippetMimeType()));
}

TMainChildForm *TLibrary::DocumentOfViewport(QObject *watched) const
{
    for (TMainChildForm *form : m_services.DocumentWindows()) {
        if (form->EditMemo()->scintilla()->viewport() == watched)
            return form;
    }
    return nullptr;
}

bool TLibrary::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Everything but drag events passes through, and returning false lets normal handling run.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    if (!IsSnippetDrag(drop->mimeData()))
        return false;
    // Only editor viewports are handled; drags over other widgets go on as usual.
    TMainChildForm *form = DocumentOfViewport(watched);
    if (!form)
        return false;
    // Snippets drop onto editors only while their page is the one shown.
    if (m_services.ActiveToolPage() != QLatin1String("PageSnippets") || !m_snippetPanel) {
        // The drag is ignored and the event consumed, so the editor refuses the snippet and never
        // sees it.
        drop->ignore();
        return true;
    }
    // The caret follows the mouse, so the drop lands where it points.
    QsciScintilla *sci = form->EditMemo()->scintilla();
    const QPoint at = drop->position().toPoint();
    // SCI_POSITIONFROMPOINT gives a byte position, which becomes a line and column for the caret.
    // This runs on enter and move as well as on drop, so the caret tracks the pointer throughout
    // the drag.
    const long position = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, at.x(), at.y());
    form->EditMemo()->setCaretXY(form->EditMemo()->coordFromBytePosition(position));
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Only the drop itself inserts. The document is activated first because insertion targets the
    // active document, and then the snippet page's insert command runs.
    if (type == QEvent::Drop) {
        m_services.ActivateDocument(form);
        m_snippetPanel->btn_snippetInsertClick();
    }
    return true;
}

}  // namespace kx::library
