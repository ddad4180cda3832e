/*
 * Converts the application list's rows to entries and back, and turns a row's parameter text into
 * a program's argument list with the active file put in place of its placeholder.
 */
#include "tools/applications.h"

#include <QProcess>

QList<TApplicationEntry> ApplicationsFromRows(const QList<QStringList>& rows) {
  QList<TApplicationEntry> entries;
  for (const QStringList& row : rows)
    entries.append({row.value(0), row.value(1), row.value(2)});
  return entries;
}

QList<QStringList> ApplicationsToRows(const QList<TApplicationEntry>& entries) {
  QList<QStringList> rows;
  for (const TApplicationEntry& e : entries)
    rows.append({e.name, e.application, e.parameters});
  return rows;
}

QStringList ApplicationArguments(const QString& parameters, const QString& activeFile) {
  QStringList arguments = QProcess::splitCommand(parameters);
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const qsizetype at = arguments[i].indexOf(kActiveFilePlaceholder, 0, Qt::CaseInsensitive);
    if (at < 0)
      continue;
    arguments[i].replace(at, kActiveFilePlaceholder.size(), activeFile);
    // Only an argument left empty is dropped: "-$activefile" with no active file disappears, while
    // "x-$activefile" becomes "x".
    if (arguments[i].isEmpty())
      arguments.removeAt(i);
    // Only the first argument holding the placeholder is changed.
    break;
  }
  return arguments;
}
