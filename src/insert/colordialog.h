#pragma once
// The "More Colors" dialog: a colour field, the system colour dialog and a
// pixel picked from the screen, shown as "#RRGGBB".

#include "insert/insertdialog.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QFrame;
class QLineEdit;

namespace kx {

// Hue across, saturation down, at full brightness; a brightness bar 15
// pixels wide at the right. A click in the field picks the colour shown
// there; the bar then darkens it. The hint names the colour under the mouse.
class TColorField : public QWidget {
  Q_OBJECT

public:
  explicit TColorField(QWidget* parent = nullptr);
  QColor Color() const { return m_color; }
  // Makes `color` the selected colour and reports it.
  void SetColor(const QColor& color);
  // The colour the field shows at a point (invalid outside it).
  QColor ColorAt(QPoint point) const;
  QSize sizeHint() const override { return {260, 180}; }

signals:
  void colorChanged(const QColor& color);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  QRect fieldRect() const;
  QRect barRect() const;
  void pick(QPoint point);

  QColor m_color = Qt::black;
  bool m_dragBar = false;
};

class Tdlg_colors : public TInsertDialog {
  Q_OBJECT

public:
  explicit Tdlg_colors(QWidget* parent);
  // The value field as it stands (a typed text included).
  QString ValueText() const;
  QColor CurrentColor() const { return m_current; }
  TColorField* ColorPicker() const { return m_field; }

  // "Custom..." and "&Select...".
  void ChooseCustomColor();
  void SelectFromScreen();

private:
  void setCurrent(const QColor& color);

  TColorField* m_field;
  QFrame* m_preview;
  QLineEdit* m_value;
  QColor m_current = Qt::black;
};

// Shows the dialog modally; its value text after Ok.
std::optional<QString> RunColorPicker(QWidget* parent);

}  // namespace kx
