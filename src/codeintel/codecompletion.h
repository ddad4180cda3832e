#pragma once

// Completion as the code manager runs it: the key and command hooks on the
// active editor, the typing timer, the choice of provider by the language
// at the caret, the PHP proposal list built from the model when the caret
// parse comes back, the release of the records that list points into, and
// the parameter hint. The pop-up and the hint window are reached through
// small interfaces, so all of it runs without widgets. Main thread only.

#include "codeintel/codeinsight.h"
#include "codeintel/codemanager.h"
#include "codeintel/codeparamhint.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

class QTimer;

// The completion pop-up as the triggering uses it.
class TCodeCompletionPopup {
public:
    virtual ~TCodeCompletionPopup() = default;
    virtual bool Visible() const = 0;
    // Shows the provider's list; an empty whole list raises its OnClose
    // instead. Hiding the list raises OnClose too.
    virtual void ShowList(TCodeInsight &provider) = 0;
    virtual void CloseList() = 0;
    virtual void SetDescription(const QString &text) = 0;
    virtual QKeyCombination ShortCut() const { return QKeyCombination(Qt::ControlModifier, Qt::Key_Space); }
    virtual bool PlacedAbove() const { return false; }
};

// The window of the parameter hint.
class TCodeParamHintView {
public:
    virtual ~TCodeParamHintView() = default;
    virtual bool Visible() const = 0;
    virtual void ShowHint(TCodeEditor *editor, const TCodeParamHint &hint) = 0;
    virtual void CancelHint() = 0;
};

class TCodeCompletion : public QObject, public TCodeCompletionLink, public TCodeEditorHooks {
    Q_OBJECT
public:
    // Becomes the manager's completion; the manager must outlive it.
    explicit TCodeCompletion(TWebLexCodeManager &manager, QObject *parent = nullptr);
    ~TCodeCompletion() override;

    void SetPopup(TCodeCompletionPopup *popup) { FPopup = popup; }
    void SetHintView(TCodeParamHintView *view) { FHintView = view; }
    TCodeCompletionPopup *Popup() const { return FPopup; }
    TWebLexCodeManager &Manager() const { return FManager; }

    TCodeInsightHtml Html;
    TCodeInsightCss Css;
    TCodeInsightPhp Php;
    TCodeParamHintProvider Hints;

    // Opens completion in the editor (trigger as for Prepare); true when
    // the provider agreed (for PHP: the list follows the caret parse).
    bool OpenCompletion(TCodeEditor *editor, int trigger, bool isExplicit);
    void TimerStep();
    bool Armed() const { return FArmed; }
    TCodeEditor *AttachedEditor() const { return FEditor; }

    // TCodeCompletionLink
    bool IsPopupVisible() const override;
    void ClosePopup() override;
    void DisarmAutoTrigger() override;
    void ClearLastHintName() override { Hints.ClearLastHintName(); }
    void UpdateParamHint() override;
    void SetOptions(TCodeCompletionOptions options) override;
    void AttachEditor(TCodeEditor *editor) override;
    void DetachEditor(TCodeEditor *editor) override;
    void ShowPhpCompletion(TCodeCompletionScope &scope, const TCodeFileContainer &container) override;
    void ItemsReleased() override;

    // TCodeEditorHooks
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString &text) override;
    void CharTyped(QChar ch) override;
    void KeyOrMouseUp() override { UpdateParamHint(); }
    void FocusLost() override;

private:
    void Arm();
    void BuildPhpList(TCodeCompletionScope &scope);
    // The list's building blocks.
    void AddVariable(const TCodeItem *item);
    void AddVariables(const TCodeItemSortedList &list);
    void AddAll(const TCodeItemSortedList &list);
    void AddContainer(const TCodeContainer &c, bool variables, bool constants);
    void AddMembers(const TCodeContainer &members, TCodeItemModifiers mask);
    bool ResolveChain(int position, const TCodeItemSortedList &list, TCodeItemModifiers mask,
                      TCodeItemModifiers classMask);
    void LookUpClass(int position, std::string_view name, TCodeItemModifiers mask);
    void AddScopeMembers(std::string_view name, const TCodeClassContainer *enclosing);
    void AddStaticMembers(std::string_view name, TCodeItemModifiers mask, bool anyMethod);
    void AddEveryClassMembers(TCodeItemModifiers mask);
    // The classes of the manager-wide list named so (ignoring case) whose
    // declarations the list may point into.
    std::vector<const TCodeItem *> ClassesNamed(std::string_view name);
    bool Usable(const TCodeItem *classItem);

    TWebLexCodeManager &FManager;
    QPointer<TWebLexCodeManager> FManagerAlive;   // a child of it may go after it
    TCodeCompletionPopup *FPopup = nullptr;
    TCodeParamHintView *FHintView = nullptr;
    QPointer<TCodeEditor> FEditor;
    QTimer *FTimer = nullptr;
    std::unique_ptr<kx::lexer::TWebLexBase> FTypesLexer;

    bool FArmed = false;
    TCodePosition FArmedCaret;
    bool FAutoTriggered = false;
    bool FSwallow = false;
    int FRequestLine = 0;

    // While a PHP list is built and shown.
    std::unique_ptr<TCodeContainer> FScopeContainer;   // the caret parse's locals
    std::vector<const TCodeFileContainer *> FLocked;
    std::unordered_set<std::string_view> FDuplicates;
    std::unordered_set<std::string> FVisited;
    std::unordered_set<const TCodeItem *> FUsableClasses;
    bool FUsableKnown = false;
    QStringList FChain;
    int FAdded = 0;
};
