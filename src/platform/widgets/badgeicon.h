#pragma once
// Tree pictures drawn on the fly: readable without a picture set of our own.

#include <QColor>
#include <QIcon>
#include <QString>

// A 16-pixel rounded badge in `colour` with one or two white letters.
QIcon LetterBadge(const QColor &colour, const QString &letters);
