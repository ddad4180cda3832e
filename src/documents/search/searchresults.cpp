/*
 * Turns search hits into a flat four-column table model (Line, Column, Text, Filename) and
 * shortens a hit's line into a one-line excerpt. Rows are only appended or cleared as a whole;
 * sorting reorders them in place between layout signals. countChanged fires on append, clear and a
 * change of mode, so a count label can refresh from countText().
 */
#include "documents/search/searchresults.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace {

// Characters of a long line shown before and after the hit's start.
constexpr qsizetype kTextBefore = 40;
// Longest excerpt, counted from where the shown part starts.
constexpr qsizetype kTextLength = 200;

}  // namespace

// hitColumn is 1-based and clamped into the line. For "    foo = bar" with hitColumn 9, the indent
// ends at 4, hit is 8 and 8 - 4 ≤ 40, so the result is "foo = bar". For an unindented line with
// hitColumn 101, hit is 100 and 100 > 40, so the excerpt starts at 60 with "..." in front.
QString searchResultLineText(QStringView line, qsizetype hitColumn) {
  qsizetype from = 0;
  while (from < line.size() && (line[from] == u' ' || line[from] == u'\t'))
    ++from;
  const qsizetype hit = qBound<qsizetype>(0, hitColumn - 1, line.size());
  // A hit inside the indentation starts the excerpt at the hit itself.
  from = qMin(from, hit);
  const bool cutBefore = hit - from > kTextBefore;
  if (cutBefore)
    from = hit - kTextBefore;
  const bool cutAfter = line.size() - from > kTextLength;
  QStringView shown = line.sliced(from, cutAfter ? kTextLength : line.size() - from);
  // A cut does not split a surrogate pair.
  if (!shown.isEmpty() && shown.front().isLowSurrogate())
    shown = shown.sliced(1);
  if (!shown.isEmpty() && shown.back().isHighSurrogate())
    shown.chop(1);
  QString out;
  if (cutBefore)
    out += QStringLiteral("...");
  out += shown;
  if (cutAfter)
    out += QStringLiteral("...");
  // Tabs and other controls would show as boxes.
  for (QChar& c : out)
    if (c.unicode() < 0x20)
      c = u' ';
  return out;
}

TSearchResultModel::TSearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  // Flat table: no item has children.
  return parent.isValid() ? 0 : int(m_rows.size());
}

int TSearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Any column other than Line, Column and Text gives the file name.
QString TSearchResultModel::cellText(const TSearchResultRow& row, int column) const {
  switch (column) {
    case LineColumn: return QString::number(row.line);
    case CharColumn: return QString::number(row.column);
    case TextColumn: return row.text;
    default: break;
  }
  return row.fileName;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  if (role == Qt::DisplayRole)
    return cellText(m_rows.at(index.row()), index.column());
  if (role == Qt::TextAlignmentRole && (index.column() == LineColumn || index.column() == CharColumn))
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
    case LineColumn: return QStringLiteral("Line");
    case CharColumn: return QStringLiteral("Column");
    case TextColumn: return QStringLiteral("Text");
    default: break;
  }
  return QStringLiteral("Filename");
}

// Line and Column compare as numbers, so 9 sorts before 10, while Text and Filename use a
// case-insensitive collator. stable_sort keeps equal rows in their order, so sorting by Line and
// then by Filename groups rows by file with their lines still ascending.
void TSearchResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= ColumnCount)
    return;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const auto compare = [&](const TSearchResultRow& a, const TSearchResultRow& b) {
    switch (column) {
      case LineColumn: return a.line < b.line ? -1 : a.line > b.line ? 1 : 0;
      case CharColumn: return a.column < b.column ? -1 : a.column > b.column ? 1 : 0;
      default: break;
    }
    return collator.compare(cellText(a, column), cellText(b, column));
  };
  emit layoutAboutToBeChanged();
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TSearchResultRow& a, const TSearchResultRow& b) {
    const int c = compare(a, b);
    // Descending also uses a strict test (c > 0), so equal rows stay stable in both directions.
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  emit layoutChanged();
}

// Mode only changes countText's wording, so countChanged fires only when it actually changes.
void TSearchResultModel::setMode(TSearchResultMode mode) {
  if (mode == m_mode)
    return;
  m_mode = mode;
  emit countChanged();
}

// Three rows in two files in ReplacedLines mode give "3 replacements in 2 files"; with a single
// file the file part is left out; no rows give an empty string.
QString TSearchResultModel::countText() const {
  if (m_rows.isEmpty())
    return {};
  QSet<QString> files;
  for (const TSearchResultRow& row : m_rows)
    files.insert(row.fileName);
  const bool replaced = m_mode == TSearchResultMode::ReplacedLines || m_mode == TSearchResultMode::RegexReplaced;
  const qsizetype n = m_rows.size();
  QString text = replaced ? (n == 1 ? QStringLiteral("1 replacement") : QStringLiteral("%1 replacements").arg(n))
                          : (n == 1 ? QStringLiteral("1 hit") : QStringLiteral("%1 hits").arg(n));
  if (files.size() > 1)
    text += QStringLiteral(" in %1 files").arg(files.size());
  return text;
}

// If a sortClick hook is set, it picks the direction. Otherwise clicking the same column flips it,
// and a new column keeps the current direction: Line ascending, then Line again, gives descending,
// and Text after that also sorts descending.
void TSearchResultModel::columnClicked(int column) {
  if (sortClick)
    m_sortAscending = sortClick(column);
  else if (column == m_sortColumn)
    m_sortAscending = !m_sortAscending;
  m_sortColumn = column;
  sort(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TSearchResultModel::clear() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
  emit countChanged();
}

void TSearchResultModel::append(const TSearchResultRow& row) { append(QList<TSearchResultRow>{row}); }

// An empty list emits nothing. Otherwise the insert range runs from the old size to size + n - 1:
// five rows plus three inserts rows 5 to 7.
void TSearchResultModel::append(const QList<TSearchResultRow>& rows) {
  if (rows.isEmpty())
    return;
  beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
  m_rows.append(rows);
  endInsertRows();
  emit countChanged();
}
