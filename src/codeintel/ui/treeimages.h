#pragma once
// The main window's pictures for trees, by the numbers the code explorer
// and the declaration chooser use: 0 file, 2 and 3 a closed and an open
// section, 4 constructor or destructor, 5 class, 6 function, 7 variable,
// 8 constant, 11 require, 12 require_once, 13 include, 14 include_once,
// 15 search results, 20 interface, 21 parent class, 22 implemented interface.

#include <QIcon>

// A null icon for a number without a picture (-1: none).
QIcon CodeTreeImage(int index);
