#pragma once
// The code templates that a document's Ctrl+J expander offers: the user's
// auto-completion list, handed over item by item. A name or text may hold
// any character ("[", " | ]", line breaks): nothing is parsed back out of a
// joined text.

#include <QList>
#include <QString>

struct TCodeTemplate {
  QString name;         // what the user types before Ctrl+J
  QString description;  // empty for the items of the auto-completion list
  QString text;         // inserted text; its first "|" is where the caret goes
  friend bool operator==(const TCodeTemplate&, const TCodeTemplate&) = default;
};
using TCodeTemplateList = QList<TCodeTemplate>;
