#pragma once

// The declaration dialogs: "Jump to Declaration" (`TGlobalCodeFilterForm`),
// which finds a declaration among the hits of a search by name, kind and
// file, and "Select File" (`TSearchListForm`), which picks one of the files
// that declare a parent class or interface.

#include "codeintel/declarationsearch.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class TDeclarationTableModel;

// How the dialogs are shown and what they ask; tests answer in their place.
struct TDeclarationDialogHooks {
    // Runs a dialog modally (default: exec) and gives its result.
    std::function<int(QDialog &dialog)> run;
    std::function<QMessageBox::StandardButton(QWidget *parent, const QString &text)> ask;
};
TDeclarationDialogHooks &DeclarationDialogHooks();

// "Select File": the rows sorted, the first selected; Enter or a double
// click confirm.
class TSearchListForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchListForm(QWidget *parent = nullptr);
    // A row per text; Chosen gives the number given with the row.
    void AddRow(const QString &text, int number);
    void SelectFirst();
    // The number of the first selected row, or none.
    std::optional<int> Chosen() const;
    QListWidget *SrcList() const { return FList; }
    // Shows it modally: the number of the confirmed row, or none.
    std::optional<int> Choose();

private:
    QListWidget *FList;
};

class TGlobalCodeFilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TGlobalCodeFilterForm(QWidget *parent = nullptr);
    ~TGlobalCodeFilterForm() override;

    // False when the search ran while files were still being parsed.
    bool ResultsComplete = true;
    // The declaration search history, newest first; copied in when the
    // dialog is made and taken back when it closed.
    void SetHistory(const QStringList &history);
    QStringList History() const { return FHistory; }

    // One declaration for a word: none when nothing matches, the one match
    // without showing the dialog, else the row the user confirms.
    std::optional<TCodeSearchRec> ChooseDeclaration(const QString &word, TCodeSearchRecArray hits);
    // The dialog on the hits of a kind mask and a file (empty: all files).
    std::optional<TCodeSearchRec> BrowseDeclarations(int kindMask, const QString &fileName, TCodeSearchRecArray hits);

    // The parts tests look at.
    const TDeclarationList &List() const { return FList; }
    QComboBox *Filter() const { return FFilter; }
    QComboBox *FileFilter() const { return FFileFilter; }
    QTreeView *VST() const { return FView; }
    QLabel *CountLabel() const { return FCount; }
    QLabel *HintLabel() const { return FHint; }
    QLabel *FileLabel() const { return FFile; }
    QCheckBox *KindBox(int bit) const;
    QPushButton *ClearButton() const { return FClear; }
    // The hit of the focused row, or none.
    std::optional<TCodeSearchRec> FocusedHit() const;
    void ClickColumn(TDeclarationColumn column);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetHits(TCodeSearchRecArray hits, int kindMask);
    void ApplyDeclarationFilter();
    void KindToggled(int bit, bool checked);
    void UpdateCaption();
    void FocusRow(int row);
    void ShowLocation();
    void ClearHistory();
    bool MoveInList(int key);
    std::optional<TCodeSearchRec> Run();

    TDeclarationList FList;
    TDeclarationTableModel *FModel = nullptr;
    QStringList FHistory;
    bool FSettingBoxes = false;

    QLabel *FHeader = nullptr;
    QComboBox *FFilter = nullptr;
    QPushButton *FClear = nullptr;
    QLabel *FCount = nullptr;
    QLabel *FHint = nullptr;
    QTreeView *FView = nullptr;
    QLabel *FFile = nullptr;
    QCheckBox *FFunctions = nullptr;
    QCheckBox *FClasses = nullptr;
    QCheckBox *FVariables = nullptr;
    QCheckBox *FConstants = nullptr;
    QComboBox *FFileFilter = nullptr;
};
