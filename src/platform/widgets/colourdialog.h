#pragma once
// The program's colour dialog. Its custom colours are the user's own list
// (kept in the user data folder by the main window), not Qt's: the list is
// read before the dialog opens and handed back after it closed when the user
// changed it.

#include <QColor>

#include <array>
#include <functional>

class QWidget;

// 16 colours as the colour list keeps them, 0x00BBGGRR; -1 for an empty slot.
using TCustomColourList = std::array<int, 16>;

struct TCustomColourStore
{
    std::function<TCustomColourList()> load;
    std::function<void(const TCustomColourList &colours)> save;
};
// Empty (the dialog keeps Qt's custom colours) until the main window sets it.
TCustomColourStore &CustomColourStore();

// The dialog opened fully, on `initial`; an invalid colour when cancelled.
QColor ChooseColour(const QColor &initial, QWidget *parent);
