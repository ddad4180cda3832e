#pragma once
// The pictures the library trees show, by the numbers the library files and
// the trees use: 0 library, 1 group or category, 2 function, 3 keyword,
// 4 tag, 5 attribute, 6 property, 7 documentation tag, 8 a kind of new
// document, 9 the new-document root, 10 type, 11 Smarty comment or variable,
// 12 statement, 13 variable, 14 method.

#include <QIcon>

namespace kx::library {

// A null icon for a number outside the list (-1: no picture).
QIcon CodeLibImage(int index);

}  // namespace kx::library
