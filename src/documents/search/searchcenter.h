#pragma once
// The search side of the main window: the one search state, the option
// items and the history shared by the dialogs, the search toolbar and Find
// in Files; the document searches (dialog, Search Again, Replace Again, Go
// to Line), Find All and Replace All, the result list with its jumps, and
// the commands of the Search menu, the search toolbar and the result
// list's pop-up, registered in the command registry.

#include "documents/search/searchresults.h"
#include "documents/search/searchstate.h"
#include "documents/textdocument.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class IMainServices;
class QAction;
class QComboBox;
class QDialog;
class QTreeView;
class QWidget;
class TCommandRegistry;
class TEditMemo;
class TMainChildForm;
class TTextSearchDialog;

// Creates the search commands' owner (a child of the main window) and
// registers its commands, the search toolbar's box and drop-down, the
// result list's pop-up and the content of the "Search Result" panel.
class TSearchCenter;
TSearchCenter* RegisterSearch(TCommandRegistry& registry, IMainServices& services);

class TSearchCenter : public QObject {
  Q_OBJECT

public:
  TSearchCenter(TCommandRegistry& registry, IMainServices& services, QObject* parent = nullptr);
  ~TSearchCenter() override;

  TSearchState& State() { return m_state; }
  // The search history (SearchList's items), newest first; the main window
  // keeps it in "search_history.txt".
  QStringList SearchHistory() const { return m_history; }
  void SetSearchHistory(const QStringList& history);
  QString LastSearchText() const { return FLastSearchText; }

  // The toolbar's search box (null until the toolbar is built) and the
  // result list (null until the panel is first shown).
  QComboBox* SearchList() const;
  QTreeView* ResultList() const;
  TSearchResultModel& Results() { return m_results; }
  // A command's action by its id.
  QAction* Action(const QString& id) const;

  // The commands of a document window.
  void ShowSearchReplaceDialog(TMainChildForm* form, bool replace);
  void DoSearchReplaceText(TMainChildForm* form, bool replace, bool backwards, bool askToWrap);
  void actSearch(TMainChildForm* form);
  void actSearchAgain(TMainChildForm* form);
  void actReplace(TMainChildForm* form);
  void actReplaceAgain(TMainChildForm* form);
  void LineJump(TMainChildForm* form);
  void actClearMarks(TMainChildForm* form);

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
  enum class TRunOutcome { Found, NotFound, NotRun };
  enum class TReplaceAction { Replace, Skip, ReplaceAll, Cancel };

  void RegisterCommands();
  void RegisterWidgets();
  QWidget* CreateSearchList(QWidget* parent);
  QWidget* CreateResultPanel(QWidget* parent);
  TWindowState& WindowState(const TMainChildForm* form);
  TMainChildForm* WindowById(quint64 id) const;
  // One search or replace run in the editor, without the wrap question.
  TRunOutcome RunInEditor(TMainChildForm* form, const TDocumentSearchRequest& request);
  TReplaceAction EditMemoReplaceText(TMainChildForm* form, const TDocumentSearchRequest& request,
                                     std::unique_ptr<QDialog>& confirm);
  bool AskToWrap(QWidget* parent);
  TDocumentSearchRequest ToolbarRequest() const;
  void ReportBadPattern(QWidget* parent, const QString& text, const TSearchOptions& options);
  // A row for a hit at `start` of `text` (the document's text with CR LF breaks).
  TSearchResultRow RowFor(TMainChildForm* form, QStringView text, qsizetype start, qsizetype length,
                          TTextPosition at);
  void MarkLines(TEditMemo* editor, const QList<int>& lines);
  void StoreSearchSide(const TTextSearchDialog& dialog);
  void WriteBackFromDialog(const TTextSearchDialog& dialog);
  void FocusEditor(TMainChildForm* form);
  bool Checked(const char* id) const;
  void SetChecked(const char* id, bool checked);
  bool SettingChecked(const char* name) const;
  QString SearchListText() const;
  TMainChildForm* ActiveDocument() const;

  TCommandRegistry& m_registry;
  IMainServices& m_services;
  TSearchState m_state;
  QString FLastSearchText;
  QStringList m_history;
  QHash<const TMainChildForm*, TWindowState> m_windows;
  QHash<quint64, QPointer<TMainChildForm>> m_windowsById;
  quint64 m_nextWindowId = 1;
  TSearchResultModel m_results;
  QPointer<QComboBox> m_searchList;
  QPointer<QTreeView> m_resultView;
};
