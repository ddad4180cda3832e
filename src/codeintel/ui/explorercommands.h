#pragma once

// The code explorer and the declaration search in the main window: the
// explorer's page, what its nodes do in the active document, "Select
// File", the class and function drop-downs of the declarations toolbar, the
// ten declaration commands, "Jump to Declaration" and the declaration
// history. One per main window, a child of the code manager.

#include "codeintel/codeexplorer.h"
#include "codeintel/ui/codeexplorerview.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class IMainServices;
class QComboBox;
class QWidget;

class TCommandRegistry;
class TMainChildForm;
class TWebLexCodeManager;

class TCodeExplorerCommands : public QObject {
    Q_OBJECT
public:
    TCodeExplorerCommands(TWebLexCodeManager &manager, IMainServices &services);
    ~TCodeExplorerCommands() override;

    TCodeExplorerModel &Model() const { return *FModel; }
    TCodeExplorerPanel *Panel() const { return FPanel; }

    // The settings of the explorer (function parameters, sections opened
    // on their own, automatic expansion).
    void ApplySettings();

    // The declaration search history ("declarations_history.txt"), newest first.
    void SetDeclarationHistory(const QStringList &history) { FHistory = history; }
    const QStringList &DeclarationHistory() const { return FHistory; }

    // The tree's events.
    void CodeExplorerFocusChanged(TCodeExplorerNode *node);
    void CodeExplorerDblClick(TCodeExplorerNode *node);
    void CodeExplorerKeyPress(TCodeExplorerNode *node);
    void CodeExplorerGotoFile(const TCodeSearchRecArray &hits);
    void CodeExplorerUpdateTree(const QString &fileName);
    void GotoCodeSearchRec(const TCodeSearchRec &hit);

    // The declarations toolbar's drop-downs.
    QComboBox *MakeClassList(QWidget *parent);
    QComboBox *MakeFunctionList(QWidget *parent);
    void ClassListItemClick(int index);
    void FunctionListItemClick(int index);
    const TCodeSearchRecArray &ClassSearchResults() const { return FClassSearchResults; }
    const TCodeSearchRecArray &FunctionSearchResults() const { return FFunctionSearchResults; }

    // The declaration commands and the document window's Jump to Declaration.
    void ShowDeclarations(int kindMask, const QString &fileName);
    void JumpToDeclaration(const QString &word);

    QWidget *MakePage(QWidget *parent);

signals:
    void DeclarationHistoryChanged();

private:
    TMainChildForm *Active() const;
    bool GotoNode(TCodeExplorerNode *node);
    void FocusActive();
    void FillList(QComboBox *box, const TCodeSearchRecArray &hits);
    void JumpToHit(const TCodeSearchRec &hit);
    void TakeHistory(const QStringList &history);

    QPointer<TWebLexCodeManager> FManager;
    IMainServices &FServices;
    TCodeExplorerModel *FModel;
    QPointer<TCodeExplorerPanel> FPanel;
    QList<QPointer<QComboBox>> FClassLists;
    QList<QPointer<QComboBox>> FFunctionLists;
    TCodeSearchRecArray FClassSearchResults;
    TCodeSearchRecArray FFunctionSearchResults;
    QStringList FHistory;
    bool FAutoExpand = false;
};

// Binds the explorer page, the drop-downs and the declaration commands.
TCodeExplorerCommands *RegisterCodeExplorer(TCommandRegistry &registry, IMainServices &services,
                                            TWebLexCodeManager &manager);
