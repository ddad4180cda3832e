#pragma once
// The application manager's list ("applications.xml": name, program path,
// parameters) and the arguments a row's parameter text makes.

#include <QList>
#include <QString>
#include <QStringList>

struct TApplicationEntry {
  QString name;
  QString application;
  QString parameters;
  bool operator==(const TApplicationEntry&) const = default;
};

inline const QString kActiveFilePlaceholder = QStringLiteral("-$activefile");

// The list file's rows (name, application, parameters) and back.
QList<TApplicationEntry> ApplicationsFromRows(const QList<QStringList>& rows);
QList<QStringList> ApplicationsToRows(const QList<TApplicationEntry>& entries);

// The parameter text is split into arguments as a command line is (quotes
// group, no shell); then the first "-$activefile" (any case) is replaced by
// the active file inside its argument, so a path with blanks or quotes stays
// one argument. Without an active file the placeholder is removed, and an
// argument that was only the placeholder is dropped.
QStringList ApplicationArguments(const QString& parameters, const QString& activeFile);
