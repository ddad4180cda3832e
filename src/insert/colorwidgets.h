#pragma once
// The colour widgets of the Format toolbar: the palette of the "Colors"
// drop-down, the button picture that shows the palette colour, and picking
// a colour from the screen.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kx {

// A grid of colour cells; a click on one reports its colour.
class TColorPalette : public QWidget {
  Q_OBJECT

public:
  explicit TColorPalette(QWidget* parent = nullptr);
  static const QList<QColor>& Colors();

signals:
  void colorChosen(const QColor& color);
};

// A button picture with a bar of the colour along its bottom; an invalid
// colour gives an empty framed bar.
QIcon ColorBarIcon(const QColor& color);

// Sampling the screen works where the window system lets a program read it
// (X11); elsewhere it is not offered.
bool ScreenColorPickAvailable();
// Shortly after the call, shows the screen as it is then over the whole
// desktop and reports the colour of the pixel clicked, or nothing when
// Escape or another button cancels.
void StartScreenColorPick(std::function<void(std::optional<QColor>)> done);

}  // namespace kx
