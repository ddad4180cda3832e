#pragma once

// The completion pop-up: the proposal list under the caret with its kind
// column and the description pane, and the parameter hint above a call.
// Neither window takes the focus: while the list is shown, an event filter
// on the editor routes its keys to the list (TCodeCompletionList), and the
// editor losing the focus closes it.

#include "codeintel/codecompletion.h"
#include "codeintel/codecompletionlist.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <memory>

class QListView;
class QPlainTextEdit;
class QVBoxLayout;
class TCompletionRows;
class TCompletionRowPainter;
namespace kx::lexer {
class TWebLexEngine;
class TWebLexBase;
} // namespace kx::lexer

class TWebLexCodeCompletion : public QFrame, public TCodeCompletionPopup {
    Q_OBJECT
public:
    explicit TWebLexCodeCompletion(TCodeCompletion &completion);
    ~TWebLexCodeCompletion() override;

    bool Visible() const override { return FList.Visible(); }
    void ShowList(TCodeInsight &provider) override;
    void CloseList() override { FList.Close(); }
    void SetDescription(const QString &text) override { FList.SetDescription(text); }
    QKeyCombination ShortCut() const override { return FShortCut; }
    void SetShortCut(QKeyCombination key) { FShortCut = key; }
    bool PlacedAbove() const override { return FPlacedAbove; }

    bool AcceptSelected() { return FList.AcceptSelected(); }
    TCodeCompletionList &List() { return FList; }
    QListView *ListView() const { return FView; }
    QPlainTextEdit *DescriptionPane() const { return FDoc; }
    int RowCount() const { return FRowCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Shown(bool shown);
    void Refresh();
    void Place();
    int RowHeight() const;
    void RouteKeysFrom(QWidget *editor);

    TCodeCompletion &FCompletion;
    TCodeCompletionList FList;
    QListView *FView = nullptr;
    QPlainTextEdit *FDoc = nullptr;
    QVBoxLayout *FLayout = nullptr;
    TCompletionRows *FRows = nullptr;
    TCompletionRowPainter *FPainter = nullptr;
    QPointer<QWidget> FEditorWidget;
    QKeyCombination FShortCut{Qt::ControlModifier, Qt::Key_Space};
    QPoint FAnchor;
    int FLineHeight = 16;
    bool FPlacedAbove = false;
    int FRowCount = 8;
    int FDocRowCount = 3;
    int FUpdateLock = 0;
    bool FSending = false;   // keys the list hands to the editor pass the filter
};

// The parameter hint: the signatures of the call around the caret.
class TWebLexParamHint : public QLabel, public TCodeParamHintView {
    Q_OBJECT
public:
    TWebLexParamHint();
    bool Visible() const override { return isVisible(); }
    void ShowHint(TCodeEditor *editor, const TCodeParamHint &hint) override;
    void CancelHint() override { hide(); }
};
