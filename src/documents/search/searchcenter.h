#pragma once
// The search side of the main window: the one search state, the option
// items and the history shared by the dialogs, the search toolbar and Find
// in Files; the document searches (dialog, Search Again, Replace Again, Go
// to Line), Find All and Replace All, the result list with its jumps, and
// the commands the menus, toolbars and the result list's pop-up show.

#include "documents/search/searchresults.h"
#include "documents/search/searchstate.h"
#include "documents/textdocument.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QDialog;
class QComboBox;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class TEditMemo;
class TMainChildForm;
class TTextSearchDialog;

// The main window as the search commands see it.
class ISearchHost {
public:
  virtual ~ISearchHost() = default;
  virtual TMainChildForm* ActiveDocument() const = 0;
  // Every document window, in the order of the window list.
  virtual QList<TMainChildForm*> SearchDocuments() const = 0;
  virtual void ActivateDocument(TMainChildForm* form) = 0;
  // Opens a file (or brings it to front when it is open); a remote
  // "ftp://[site]path" goes to the FTP client.
  virtual bool OpenSearchResultFile(const QString& path) = 0;
  virtual void ShowResultPanel() = 0;
  // The preferences on their search page.
  virtual void ConfigureSearch() = 0;
  // The project browser's root folder; empty while no project is loaded.
  virtual QString ProjectRootFolder() const = 0;
};

// The stored settings the search commands read and write.
struct TSearchSettings {
  bool autoComplete = true;       // chk_autocomplete: the search boxes complete from the history
  bool toolbarIsDefault = false;  // rb_search_default_toolbar: Search and Search Again use the toolbar
  bool markResults = false;       // cbMark
  QString folder;                 // cbDir of Find in Files
  QString fileMask = QStringLiteral("*.*");  // edtFileMask
  bool recursive = true;          // chk_Recursive
  TCodecOptions codec;            // how Find in Files decodes files
};

class TSearchCenter : public QObject {
  Q_OBJECT

public:
  TSearchCenter(ISearchHost& host, QWidget* window);
  ~TSearchCenter() override;

  TSearchState& State() { return m_state; }
  const TSearchSettings& Settings() const { return m_settings; }
  void SetSettings(const TSearchSettings& settings);
  // The search history (SearchList's items), newest first; kept in
  // "search_history.txt" by the main window.
  QStringList SearchHistory() const;
  void SetSearchHistory(const QStringList& history);
  QString LastSearchText() const { return FLastSearchText; }

  // Widgets the main window places: the search toolbar and the result list.
  QToolBar* ToolbarSearch() const { return m_toolbar; }
  QWidget* ResultPanel() const { return m_resultPanel; }
  QComboBox* SearchList() const { return m_searchList; }
  QTreeView* ResultList() const { return m_resultView; }
  TSearchResultModel& Results() { return m_results; }

  // The commands, by their names: actSearch, actSearchAgain, actReplace,
  // actReplaceAgain, btn_find_in_files, btn_popup_searchinfiles, LineJump,
  // actClearMarks, btn_search_clear_history, actConfigureSearch, the
  // toolbar's option items btn_searchlist_* and ItemReplace.
  QAction* Action(const QString& name) const;
  QList<QAction*> Actions() const;
  // The "&Search" menu of the main window.
  void FillSearchMenu(QMenu* menu) const;
  // Commands that need a document are enabled while one is open.
  void DocumentsChanged();

  // The commands of a document window (Part of its own actions once the
  // window registers them).
  void ShowSearchReplaceDialog(TMainChildForm* form, bool replace);
  void DoSearchReplaceText(TMainChildForm* form, bool replace, bool backwards, bool askToWrap);
  void actSearch(TMainChildForm* form);
  void actSearchAgain(TMainChildForm* form);
  void actReplace(TMainChildForm* form);
  void actReplaceAgain(TMainChildForm* form);
  void LineJump(TMainChildForm* form);
  void actClearMarks(TMainChildForm* form);
  bool SearchFromCaret(const TMainChildForm* form) const;

  // Main-window commands.
  void MenuSearch();       // "Search..."
  void MenuSearchAgain();  // "Search Again"
  void FindInFiles();      // "Search in Files..."
  void ClearSearchHistory();
  void ClearMarks();
  // The toolbar's search (Enter in SearchList, or its button).
  void actSearchList();
  void actSearchListHistory();

  // Find All and Replace All; options are case, whole words and regular
  // expression, as the dialog gives them.
  void FindAllInDocument(TMainChildForm* form, const QString& text, const TSearchOptions& options, bool clearList);
  void FindAllInAllDocuments(const QString& text, const TSearchOptions& options);
  void ReplaceAllInDocument(TMainChildForm* form, const QString& text, const QString& replacement,
                            const TSearchOptions& options, bool clearList);
  void ReplaceAllInAllDocuments(const QString& text, const QString& replacement, const TSearchOptions& options);
  void AddSearchResult(const TSearchResultRow& row);
  // Goes to the hit of a row (double-click or Enter in the list).
  void JumpToResult(int row);

signals:
  // The search history changed (for "search_history.txt").
  void historyChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TWindowState {
    bool searchFromCaret = false;  // FSearchFromCaret
    int lastEmptyHit = -1;         // where the last hit was an empty one
    quint64 id = 0;                // the result rows' link to the window
  };
  enum class TRunOutcome { Found, NotFound, BadPattern };

  void CreateActions();
  void CreateToolbar();
  void CreateResultPanel();
  TWindowState& WindowState(const TMainChildForm* form);
  TMainChildForm* WindowById(quint64 id) const;
  bool IsOpen(const TMainChildForm* form) const;
  // One search or replace run in the editor, without the wrap question.
  TRunOutcome RunInEditor(TMainChildForm* form, const TDocumentSearchRequest& request);
  enum class TReplaceAction { Replace, Skip, ReplaceAll, Cancel };
  TReplaceAction EditMemoReplaceText(TMainChildForm* form, const TDocumentSearchRequest& request,
                                     std::unique_ptr<QDialog>& confirm);
  bool AskToWrap(QWidget* parent);
  TDocumentSearchRequest ToolbarRequest() const;
  void ReportBadPattern(QWidget* parent, const QString& text, const TSearchOptions& options);
  TSearchResultRow RowFor(TMainChildForm* form, int line, int column);
  void MarkLines(TEditMemo* editor, const QList<int>& lines);
  void StoreSearchSide(const TTextSearchDialog& dialog);
  void WriteBackFromDialog(const TTextSearchDialog& dialog);
  void FocusEditor(TMainChildForm* form);
  bool Checked(const char* action) const;

  ISearchHost& m_host;
  QWidget* m_window;
  TSearchState m_state;
  TSearchSettings m_settings;
  QString FLastSearchText;
  QHash<const TMainChildForm*, TWindowState> m_windows;
  QHash<quint64, QPointer<TMainChildForm>> m_windowsById;
  quint64 m_nextWindowId = 1;
  TSearchResultModel m_results;
  QHash<QString, QAction*> m_actions;
  QToolBar* m_toolbar = nullptr;
  QComboBox* m_searchList = nullptr;
  QToolButton* m_searchButton = nullptr;
  QWidget* m_resultPanel = nullptr;
  QTreeView* m_resultView = nullptr;
  QMenu* m_optionsMenu = nullptr;
  QMenu* m_resultMenu = nullptr;
  QMenu* m_toolbarMenu = nullptr;
};
