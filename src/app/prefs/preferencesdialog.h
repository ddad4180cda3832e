#pragma once
// "Preferences": one page per group of settings under a tree of 25 nodes.
// The dialog edits copies: Apply hands them to the program; Close (and Esc)
// leave every setting as it was, and put back what the dialog changed
// while it was open (the lexer preview, colour files, the auto-completion
// list), so the program never runs on settings it has not stored.

#include "app/prefs/preferenceshost.h"
#include "app/prefs/prefswidgets.h"
#include "documents/colourfile.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>
#include <set>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TAutoCompletePage;
class TAutoCorrectPage;
class TSyntaxColoursPage;

class Tdlg_preferences : public QDialog {
    Q_OBJECT
public:
    // The pages other commands open the dialog at, in the order in which
    // they are looked at (with several, the last one wins).
    enum class PageRequest {
        Editor,
        PhpManual,
        OtherManuals,
        Browsers,
        Debug,
        Print,
        Integration,
        WebSearch,
        SyntaxHighlighters,
        Search,
        CodeExplorer,
    };

    explicit Tdlg_preferences(IPreferencesHost &host, QWidget *parent = nullptr);
    ~Tdlg_preferences() override;

    void RequestPage(PageRequest page);
    // By the names the commands use: "editor", "php manual", "other
    // manuals", "browsers", "debug", "print", "integration(s)", "web search",
    // "syntax highlighters", "search", "code explorer". False for any other
    // name (the dialog then opens at "General").
    bool RequestPage(const QString &name);
    // Apply leaves the open documents as they are (the print preview).
    bool SkipDocumentRefresh = false;

    QStringList PageNames() const;  // the tree's nodes, in order
    QString CurrentPage() const;
    void SelectPage(const QString &nodeText);
    // A settings control by its setting's control name ("chkEditorWantTabs",
    // "cbCodePages", "mTemplatePHP").
    QWidget *Control(const QString &name) const;

    // The pages loaded on their first selection; null before it.
    TSyntaxColoursPage *ColoursPage() const { return m_colours; }
    TAutoCorrectPage *AutoCorrectList() const { return m_autoCorrect; }
    TAutoCompletePage *AutoCompleteList() const { return m_autoComplete; }

    // "Default...", after its question.
    void Defaults();
    // Every control to the values "Default..." gives, without the question.
    void ResetControls();
    // "Apply": false when a list file could not be written (the dialog
    // stays open and nothing was applied).
    bool Apply();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class Builder;
    friend class Builder;
    struct ColourFileSnapshot {
        QString language;
        TColourScheme scheme;
        std::optional<QByteArray> bytes;
    };

    void BuildPages();
    void BuildGeneralPages(Builder &b);
    void BuildEditorPages(Builder &b);
    void BuildDebugPages(Builder &b);
    void BuildIntegrationPages(Builder &b);
    QWidget *Page(int number);
    void Activate();
    void PageSelected(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    void LoadControls(const kx::SettingsData &values);
    void UpdateDependentControls();
    void UpdateCodePageNote();
    void PreviewLexer();
    TLexerOptions DialogLexerOptions() const;
    bool NoUserFolder(QWidget *holder);
    void LoadHighlighterPage();
    void LoadAutoCorrectPage();
    void LoadAutoCompletePage();
    void RestoreColourFiles();
    void Browse(QLineEdit *edit, const QString &filter, bool phpManual = false);
    void BrowseFolder(QLineEdit *edit, const QString &title);

    IPreferencesHost &m_host;
    QString m_userFolder;
    TSettingBindings m_bindings;
    std::set<PageRequest> m_requests;
    bool m_activated = false;
    bool m_previewed = false;
    TLexerOptions m_lexerAtOpen;

    QLabel *lbl_header = nullptr;
    QTreeWidget *TreeViewPreferenceSelect = nullptr;
    QStackedWidget *TabControl = nullptr;
    QList<QWidget *> m_pages;  // by page number
    QGroupBox *m_encodingGroup = nullptr;
    QComboBox *cbCodePages = nullptr;
    QLabel *lblCodePageNote = nullptr;
    QComboBox *selPHPLanguage = nullptr;
    QsciScintilla *mTemplatePHP = nullptr;

    QWidget *m_coloursHolder = nullptr;
    QWidget *m_autoCorrectHolder = nullptr;
    QWidget *m_autoCompleteHolder = nullptr;
    TSyntaxColoursPage *m_colours = nullptr;
    TAutoCorrectPage *m_autoCorrect = nullptr;
    TAutoCompletePage *m_autoComplete = nullptr;
    QList<ColourFileSnapshot> m_colourFiles;
};
