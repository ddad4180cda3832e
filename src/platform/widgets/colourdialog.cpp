/*
 * Runs Qt's colour dialog with its custom colours read from the store before it opens and written
 * back after it closes, converting 0x00BBGGRR integers to and from QColor.
 */
#include "platform/widgets/colourdialog.h"

#include <QColorDialog>

namespace {

QColor ColourOfValue(int value)
{
    // Red sits in the low byte: 0x00FF0080 gives red 0x80, green 0 and blue 0xFF.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ValueOfColour(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace

TCustomColourStore &CustomColourStore()
{
    static TCustomColourStore store;
    return store;
}

QColor ChooseColour(const QColor &initial, QWidget *parent)
{
    const TCustomColourStore &store = CustomColourStore();
    TCustomColourList before;
    before.fill(-1);
    if (store.load) {
        before = store.load();
        // An empty slot shows as the dialog's own empty colour.
        for (int i = 0; i < int(before.size()); ++i)
            QColorDialog::setCustomColor(i, before[i] >= 0 ? ColourOfValue(before[i]) : QColor(Qt::white));
    }
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (store.save) {
        TCustomColourList after;
        for (int i = 0; i < int(after.size()); ++i)
            after[i] = ValueOfColour(QColorDialog::customColor(i));
        // Read-back values are never -1, so a list holding an empty slot always counts as changed.
        if (after != before)
            store.save(after);
    }
    return chosen;
}
