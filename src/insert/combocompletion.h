#pragma once
// Inline completion of a combo box's typed text from its items.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kx {

struct TComboCompletion {
  int item = -1;         // the item that matched
  QString completeWith;  // the rest of it, in its own case
};

// The first item whose start equals `text` without regard to case, once the
// text is at least `minLength` long; nothing when no item matches. An
// empty text (everything cut away) is never completed.
std::optional<TComboCompletion> FindComboCompletion(QStringView text, const QStringList& items, int minLength);

}  // namespace kx
