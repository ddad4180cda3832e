#pragma once
// The search result list: one row per hit of Find All, Replace All and Find
// in Files, with where the hit is so that a double-click can go there.

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>

// How a jump reads the rows of the last run.
enum class TSearchResultMode {
  Hits = 0,            // plain Find All and Find in Files: line and column
  ReplacedLines = 1,   // plain Replace All: the line only
  RegexHits = 2,       // regular-expression Find All: line and column
  RegexReplaced = 3,   // regular-expression Replace All: the line only
};

struct TSearchResultRow {
  int line = 1;    // 1-based
  int column = 1;  // 1-based character column of the hit's first character
  QString fileName;    // shown in "Filename"
  QString reopenPath;  // what opens the file again when its window is gone; empty: nothing can
  quint64 document = 0;  // the document window's search id, 0 for a file that was not open
  int length = 0;        // characters of the hit, selected by a jump
  QString text;          // the hit's line (a long one cut around the hit), shown in "Text"
};

// What "Text" shows of a hit's line: the line without its leading blanks,
// a long one cut to a stretch around the hit.
QString searchResultLineText(QStringView line, qsizetype hitColumn);

class TSearchResultModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { LineColumn = 0, FileColumn = 1, CharColumn = 2, TextColumn = 3, ColumnCount = 4 };

  explicit TSearchResultModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  void clear();
  void append(const TSearchResultRow& row);
  void append(const QList<TSearchResultRow>& rows);
  const TSearchResultRow& row(int index) const { return m_rows.at(index); }
  const QList<TSearchResultRow>& rows() const { return m_rows; }

  TSearchResultMode mode() const { return m_mode; }
  void setMode(TSearchResultMode mode);
  // How many hits or replacements the list holds, and in how many files:
  // "12 hits in 3 files"; empty for an empty list.
  QString countText() const;

  // A click on a column header: sorts by that column, line and column
  // numbers as numbers, texts case-insensitively in the user's locale;
  // clicking the column that sorted last turns the order round.
  void columnClicked(int column);
  int sortColumn() const { return m_sortColumn; }
  bool sortAscending() const { return m_sortAscending; }
  // A sort state kept elsewhere (the main window shares one between this and
  // its other lists): told of the clicked column, it answers the direction.
  // Unset, the list keeps its own.
  std::function<bool(int column)> sortClick;

signals:
  // Rows were added or removed, or the mode changed: countText() is new.
  void countChanged();

private:
  QString cellText(const TSearchResultRow& row, int column) const;

  QList<TSearchResultRow> m_rows;
  TSearchResultMode m_mode = TSearchResultMode::Hits;
  int m_sortColumn = -1;
  bool m_sortAscending = true;
};
