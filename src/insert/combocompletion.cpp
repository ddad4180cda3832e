/*
 * Upper-cases the typed text and compares it with each item's start of the same length, in list
 * order; the first match gives its index and the rest of the item.
 */
#include "insert/combocompletion.h"

namespace kx {

std::optional<TComboCompletion> FindComboCompletion(QStringView text, const QStringList& items, int minLength) {
  if (text.isEmpty() || text.size() < minLength || items.isEmpty()) return std::nullopt;
  const QString typed = text.toString().toUpper();
  for (int i = 0; i < items.size(); ++i) {
    const QString& item = items[i];
    if (item.left(typed.size()).toUpper() == typed) return TComboCompletion{i, item.mid(typed.size())};
  }
  return std::nullopt;
}

}  // namespace kx
