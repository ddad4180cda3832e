#pragma once
// The dark band at the top of the preferences and a few small dialogs: a
// strip with a black-to-grey gradient holding a white caption, and a thin
// black line below it.

#include <QString>

class QLabel;
class QWidget;

// The band with `caption` (bold when `bold`); its label, named
// "lbl_header", goes to *label when that is given.
QWidget *MakeHeaderBand(const QString &caption, bool bold, QWidget *parent, QLabel **label = nullptr);
