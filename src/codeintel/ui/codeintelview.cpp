/*
 * Connects the code manager to the main window. The manager's thread status, PHP error report and
 * web syntax report become label text, the active document's error mark and the syntax-check list.
 * The view also builds the declaration and phpDoc commands, which call the manager's navigator on
 * the active document or on all documents. Documents are reached only through the ActiveDocument
 * and Documents callbacks; when one is empty, each method treats it as no document. The view owns
 * the completion object, its pop-up and parameter hint, and the syntax-check list until a panel
 * reparents that list.
 */
#include "codeintel/ui/codeintelview.h"

#include "codeintel/codenavigator.h"
#include "codeintel/codecompletion.h"
#include "codeintel/ui/completionpopup.h"
#include "codeintel/ui/editmemocodeeditor.h"
#include "codeintel/ui/syntaxcheckpanel.h"
#include "documents/editmemo.h"
#include "documents/mainchildform.h"

#include <QDate>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Functions, constants, interfaces, classes and includes.
constexpr TCodeItemKindSet DeclarationKinds = 0x2E2;
// The indent passed to every phpDoc call of the navigator.
const QString DocIndent = QStringLiteral("  ");

bool ListsWebErrors(TSyntaxItem syntax)
{
    // Only these five syntaxes let WebLexSyntaxCheck show errors in the list. For any other
    // syntax, or when no document is active, the list is passed false.
    return syntax == TSyntaxItem::Multi || syntax == TSyntaxItem::PHP || syntax == TSyntaxItem::HTML
           || syntax == TSyntaxItem::CSS || syntax == TSyntaxItem::JS;
}

} // namespace

TCodeEditor *CodeEditorOf(TMainChildForm *form)
{
    // A null form gives a null editor, which callers pass on unchanged to the manager or
    // navigator.
    return form ? TEditMemoCodeEditor::Of(form->EditMemo()) : nullptr;
}

TCodeIntelligenceView::TCodeIntelligenceView(TWebLexCodeManager &manager, QObject *parent)
    : QObject(parent),
      FManager(manager),
      FList(new TWebLexSyntaxCheckList)
{
    // The text is shown while the thread works and cleared when it stops; the tooltip is cleared
    // only when it stops. A missing or destroyed label is skipped through the guarded pointer.
    connect(&manager, &TWebLexCodeManager::ThreadStatus, this, [this](bool working) {
        if (!FParsingLabel)
            return;
        FParsingLabel->setText(working ? QStringLiteral("Parsing...") : QString());
        if (!working)
            FParsingLabel->setToolTip(QString());
    });
    connect(&manager, &TWebLexCodeManager::PhpSyntaxCheck, this, &TCodeIntelligenceView::PhpSyntaxCheck);
    connect(&manager, &TWebLexCodeManager::WebLexSyntaxCheck, this, &TCodeIntelligenceView::WebLexSyntaxCheck);
    connect(FList, &TWebLexSyntaxCheckList::PositionChosen, this, &TCodeIntelligenceView::GoToError);
    connect(FList, &TWebLexSyntaxCheckList::FocusDocument, this, [this] {
        if (TMainChildForm *form = Active())
            form->ResetEditorCaret();
    });
    // Built before the completion objects exist; the command lambdas capture this and only use it
    // when they run.
    BuildCommands();
    FCompletion = new TCodeCompletion(manager, this);
    FPopup = std::make_unique<TWebLexCodeCompletion>(*FCompletion);
    FHint = std::make_unique<TWebLexParamHint>();
    // The hint view is handed over only once both objects exist; the destructor takes it back
    // before anything else.
    FCompletion->SetHintView(FHint.get());
}

TCodeIntelligenceView::~TCodeIntelligenceView()
{
    // The completion object is a QObject child, so it is deleted only after this body runs. It is
    // detached from the hint here, before the hint is destroyed, and it is still alive when the
    // pop-up's destructor clears its registration.
    if (FCompletion)
        FCompletion->SetHintView(nullptr);
    FHint.reset();
    FPopup.reset();
    // A list no panel took over goes with the view.
    if (FList && !FList->parent())
        delete FList;
}

void TCodeIntelligenceView::SetLabels(QLabel *errorLabel, QLabel *parsingLabel)
{
    // Removing the filter from the previous label stops a replaced label from still opening the
    // error.
    if (FErrorLabel)
        FErrorLabel->removeEventFilter(this);
    FErrorLabel = errorLabel;
    FParsingLabel = parsingLabel;
    if (FErrorLabel) {
        FErrorLabel->setCursor(Qt::PointingHandCursor);
        FErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
        FErrorLabel->installEventFilter(this);
    }
    if (FParsingLabel)
        FParsingLabel->setMinimumWidth(FParsingLabel->fontMetrics().horizontalAdvance(QStringLiteral(" Parsing... ")));
}

bool TCodeIntelligenceView::eventFilter(QObject *watched, QEvent *event)
{
    // The label's own destructor still sends it events: look at the type first,
    // so a label half torn down is never read through the guarded pointer.
    if (event->type() == QEvent::MouseButtonRelease && watched == FErrorLabel
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        ErrorLabelClicked();
    // The event is passed on in every case; a click on the label is observed, never swallowed.
    return QObject::eventFilter(watched, event);
}

TMainChildForm *TCodeIntelligenceView::Active() const { return ActiveDocument ? ActiveDocument() : nullptr; }

void TCodeIntelligenceView::DocumentActivated(TMainChildForm *form)
{
    // The list is cleared only when SetActiveEditor returns true.
    if (FManager.SetActiveEditor(CodeEditorOf(form)) && FList)
        FList->clear();
}

void TCodeIntelligenceView::SetErrorLabel(const QString &caption, const QString &hint)
{
    if (!FErrorLabel)
        return;
    FErrorLabel->setText(caption);
    FErrorLabel->setToolTip(hint);
}

void TCodeIntelligenceView::PhpSyntaxCheck(const TCodeSyntaxErrorItems &errors)
{
    TMainChildForm *form = Active();
    if (!form)
        return;
    // Only the first error is marked.
    if (errors.isEmpty())
        form->ShowPhpError(0, QString());
    else
        form->ShowPhpError(errors.first().Line, errors.first().Message);
}

void TCodeIntelligenceView::WebLexSyntaxCheck(const TCodeSyntaxErrorItems &errors)
{
    if (!FList)
        return;
    TMainChildForm *form = Active();
    FList->ShowErrors(errors, form && ListsWebErrors(form->SyntaxItem()));
}

void TCodeIntelligenceView::ErrorLabelClicked()
{
    TMainChildForm *form = Active();
    // Nothing happens when the caption has three characters or fewer, or when the document's error
    // line is not above zero.
    if (!form || !FErrorLabel || FErrorLabel->text().size() <= 3 || form->PhpErrorLine() <= 0)
        return;
    form->EditMemo()->gotoLineAndCenter(form->PhpErrorLine());
    form->ShowPhpErrorHint();
}

void TCodeIntelligenceView::GoToError(TCodePosition position, int selectLength)
{
    TMainChildForm *form = Active();
    if (!form)
        return;
    TEditMemo *memo = form->EditMemo();
    // The point is built as column first, then line.
    memo->setCaretXY({position.Column, position.Line});
    // The selection is made only for a positive length; zero just moves the caret.
    if (selectLength > 0)
        memo->selectFrom({position.Column, position.Line}, selectLength);
    memo->ensureCaretVisible();
}

// ---------------------------------------------------------------- commands

TCodeClassDocFields TCodeIntelligenceView::ClassFields() const
{
    QString project = ProjectLabelText ? ProjectLabelText() : QString();
    // Example: a callback result of "No project loaded" matches and gives an empty project, while
    // any other title is kept as it is.
    if (project.compare(QLatin1String("no project loaded"), Qt::CaseInsensitive) == 0)
        project.clear();
    // Project, author, current year, "$Id$" and "public", in the order TCodeClassDocFields takes
    // them.
    return {project, AuthorName ? AuthorName() : QString(), QString::number(QDate::currentDate().year()),
            QStringLiteral("$Id$"), QStringLiteral("public")};
}

void TCodeIntelligenceView::NextDeclaration(bool next)
{
    TMainChildForm *form = Active();
    if (!form)
        return;
    TCodeNavigator &navigator = FManager.Navigator();
    if (next)
        navigator.NextDeclaration(CodeEditorOf(form), DeclarationKinds);
    else
        navigator.PreviousDeclaration(CodeEditorOf(form), DeclarationKinds);
    // The caret is reset after the move in both directions.
    form->ResetEditorCaret();
}

void TCodeIntelligenceView::AddFunctionDoc(bool simple, bool allFunctions, bool allFiles)
{
    QList<TMainChildForm *> forms;
    // With allFiles but no Documents callback, only the active document is used. With neither a
    // callback nor an active document, the list stays empty and nothing runs.
    if (allFiles && Documents)
        forms = Documents();
    else if (TMainChildForm *form = Active())
        forms = {form};
    TCodeNavigator &navigator = FManager.Navigator();
    for (TMainChildForm *form : forms) {
        // The second argument is false on every real run; the Can* methods pass true instead.
        if (allFunctions)
            navigator.AddAllFunctionsDoc(CodeEditorOf(form), false, simple, DocIndent);
        else
            navigator.AddFunctionDoc(CodeEditorOf(form), false, simple, DocIndent);
    }
}

void TCodeIntelligenceView::AddClassDoc(bool allClasses, bool allFiles)
{
    QList<TMainChildForm *> forms;
    if (allFiles && Documents)
        forms = Documents();
    else if (TMainChildForm *form = Active())
        forms = {form};
    // Computed once and shared by every form, so all files get the same year, author and project.
    const TCodeClassDocFields fields = ClassFields();
    TCodeNavigator &navigator = FManager.Navigator();
    for (TMainChildForm *form : forms) {
        if (allClasses)
            navigator.AddAllClassesDoc(CodeEditorOf(form), false, DocIndent, fields);
        else
            navigator.AddClassDoc(CodeEditorOf(form), false, DocIndent, fields);
    }
}

bool TCodeIntelligenceView::CanAddFunctionDoc(bool allFunctions) const
{
    TMainChildForm *form = Active();
    if (!form)
        return false;
    TCodeNavigator &navigator = FManager.Navigator();
    // Calls the same navigator methods with the second argument true, simple false and no document
    // written by this view, and returns their result. The commands' Enabled callbacks use this.
    return allFunctions ? navigator.AddAllFunctionsDoc(CodeEditorOf(form), true, false, DocIndent)
                        : navigator.AddFunctionDoc(CodeEditorOf(form), true, false, DocIndent);
}

bool TCodeIntelligenceView::CanAddClassDoc(bool allClasses) const
{
    TMainChildForm *form = Active();
    if (!form)
        return false;
    TCodeNavigator &navigator = FManager.Navigator();
    // Empty fields are passed, since only the call's result is used here.
    return allClasses ? navigator.AddAllClassesDoc(CodeEditorOf(form), true, DocIndent, {})
                      : navigator.AddClassDoc(CodeEditorOf(form), true, DocIndent, {});
}

const TCodeCommand *TCodeIntelligenceView::Command(const QString &id) const
{
    // Linear search. The returned pointer points into FCommands and is valid while that list is
    // not rebuilt.
    for (const TCodeCommand &c : FCommands)
        if (c.Id == id)
            return &c;
    return nullptr;
}

void TCodeIntelligenceView::BuildCommands()
{
    // Enabled of the three "Files" commands: true only with a Documents callback and more than one
    // document window.
    auto manyDocuments = [this] { return Documents && Documents().size() > 1; };
    // Each entry gives the id, caption, default key, Run and Enabled. The two declaration commands
    // have an empty Enabled.
    FCommands = {
        {QStringLiteral("aDeclarationNext"), QStringLiteral("Next Declaration"),
         QKeySequence(Qt::ALT | Qt::Key_Down), [this] { NextDeclaration(true); }, {}},
        {QStringLiteral("aDeclarationPrevious"), QStringLiteral("Previous Declaration"),
         QKeySequence(Qt::ALT | Qt::Key_Up), [this] { NextDeclaration(false); }, {}},
        {QStringLiteral("aClassDocumentation"), QStringLiteral("Add class documentation"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { AddClassDoc(false, false); },
         [this] { return CanAddClassDoc(false); }},
        {QStringLiteral("aFunctionDocumentation"), QStringLiteral("Add function documentation"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [this] { AddFunctionDoc(false, false, false); },
         [this] { return CanAddFunctionDoc(false); }},
        {QStringLiteral("aSimpleFunctionDocumentation"), QStringLiteral("Add simple function documentation"),
         {}, [this] { AddFunctionDoc(true, false, false); }, [this] { return CanAddFunctionDoc(false); }},
        {QStringLiteral("aClassDocumentationAll"), QStringLiteral("Add documentation to all classes"), {},
         [this] { AddClassDoc(true, false); }, [this] { return CanAddClassDoc(true); }},
        {QStringLiteral("aFunctionDocumentationAll"), QStringLiteral("Add documentation to all functions"),
         {}, [this] { AddFunctionDoc(false, true, false); }, [this] { return CanAddFunctionDoc(true); }},
        {QStringLiteral("aSimpleFunctionDocumentationAll"),
         QStringLiteral("Add simple documentation to all functions"), {}, [this] { AddFunctionDoc(true, true, false); },
         [this] { return CanAddFunctionDoc(true); }},
        {QStringLiteral("aClassDocumentationFiles"),
         QStringLiteral("Add documentation to all classes of all opened files"), {},
         [this] { AddClassDoc(true, true); }, manyDocuments},
        {QStringLiteral("aFunctionDocumentationFiles"),
         QStringLiteral("Add documentation to all functions of all opened files"), {},
         [this] { AddFunctionDoc(false, true, true); }, manyDocuments},
        {QStringLiteral("aSimpleFunctionDocumentationFiles"),
         QStringLiteral("Add simple documentation to all functions of all opened files"), {},
         [this] { AddFunctionDoc(true, true, true); }, manyDocuments},
    };
}
