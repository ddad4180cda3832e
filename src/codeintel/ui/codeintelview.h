#pragma once

// Code intelligence in the main window: the code manager's reports shown
// (parsing status, PHP error mark and label, the live syntax-check list)
// and the declaration and phpDoc commands. The main window owns one, tells
// it how to reach the documents and places its widgets.

#include "codeintel/codemanager.h"
#include "codeintel/codenavigator.h"
#include "codeintel/ui/syntaxcheckpanel.h"

#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TMainChildForm;
class TCodeCompletion;
class TWebLexCodeCompletion;
class TWebLexParamHint;

// A command of code intelligence: its id (the name of its shortcut action),
// caption and default key, what it does, and (for the phpDoc items) whether
// it can run now.
struct TCodeCommand {
    QString Id;
    QString Caption;
    QKeySequence Shortcut;
    std::function<void()> Run;
    std::function<bool()> Enabled;   // empty: always
};

class TCodeIntelligenceView : public QObject {
    Q_OBJECT
public:
    TCodeIntelligenceView(TWebLexCodeManager &manager, QObject *parent = nullptr);
    ~TCodeIntelligenceView() override;

    // How the view reaches the main window.
    std::function<TMainChildForm *()> ActiveDocument;
    std::function<QList<TMainChildForm *>()> Documents;
    std::function<QString()> ProjectLabelText;   // "No project loaded" when none
    std::function<QString()> AuthorName;

    // The content of the live syntax-check panel (its parent takes it over).
    TWebLexSyntaxCheckList *SyntaxCheckList() const { return FList; }
    // The status bar's error label (red, clickable) and parsing status.
    void SetLabels(QLabel *errorLabel, QLabel *parsingLabel);
    QLabel *ErrorLabel() const { return FErrorLabel; }

    // Document windows' reports.
    void DocumentActivated(TMainChildForm *form);
    void SetErrorLabel(const QString &caption, const QString &hint);

    const QList<TCodeCommand> &Commands() const { return FCommands; }
    // Completion and the parameter hint of the active document.
    TCodeCompletion *Completion() const { return FCompletion; }
    TWebLexCodeCompletion *CompletionPopup() const { return FPopup.get(); }
    TWebLexParamHint *ParamHint() const { return FHint.get(); }
    const TCodeCommand *Command(const QString &id) const;

    // The commands' steps.
    void NextDeclaration(bool next);
    void AddFunctionDoc(bool simple, bool allFunctions, bool allFiles);
    void AddClassDoc(bool allClasses, bool allFiles);
    bool CanAddFunctionDoc(bool allFunctions) const;
    bool CanAddClassDoc(bool allClasses) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PhpSyntaxCheck(const TCodeSyntaxErrorItems &errors);
    void WebLexSyntaxCheck(const TCodeSyntaxErrorItems &errors);
    void ErrorLabelClicked();
    void GoToError(TCodePosition position, int selectLength);
    TCodeClassDocFields ClassFields() const;
    TMainChildForm *Active() const;
    void BuildCommands();

    TWebLexCodeManager &FManager;
    QPointer<TWebLexSyntaxCheckList> FList;
    QPointer<QLabel> FErrorLabel;
    QPointer<QLabel> FParsingLabel;
    QList<TCodeCommand> FCommands;
    TCodeCompletion *FCompletion = nullptr;
    std::unique_ptr<TWebLexCodeCompletion> FPopup;
    std::unique_ptr<TWebLexParamHint> FHint;
};

// The editor of a document window as the code manager binds it.
TCodeEditor *CodeEditorOf(TMainChildForm *form);
