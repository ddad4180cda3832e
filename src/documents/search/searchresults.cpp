#include "documents/search/searchresults.h"

#include <QCollator>

#include <algorithm>

TSearchResultModel::TSearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

int TSearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QString TSearchResultModel::cellText(const TSearchResultRow& row, int column) const {
  return column == LineColumn ? QString::number(row.line) : row.fileName;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  if (role == Qt::DisplayRole)
    return cellText(m_rows.at(index.row()), index.column());
  return {};
}

QVariant TSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section == LineColumn ? QStringLiteral("Line") : QStringLiteral("Filename");
}

void TSearchResultModel::sort(int column, Qt::SortOrder order) {
  if (column != LineColumn && column != FileColumn)
    return;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  emit layoutAboutToBeChanged();
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TSearchResultRow& a, const TSearchResultRow& b) {
    const int c = collator.compare(cellText(a, column), cellText(b, column));
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  emit layoutChanged();
}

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
}

void TSearchResultModel::append(const TSearchResultRow& row) { append(QList<TSearchResultRow>{row}); }

void TSearchResultModel::append(const QList<TSearchResultRow>& rows) {
  if (rows.isEmpty())
    return;
  beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
  m_rows.append(rows);
  endInsertRows();
}
