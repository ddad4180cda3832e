/*
 * Lets the user choose a colour and shows it as text. TColorField paints a hue-by-saturation field
 * at full brightness beside a brightness bar for its current colour. It turns presses and drags
 * into colours through ColorAt and SetColor, which emits colorChanged. Tdlg_colors connects that
 * signal to setCurrent, which recolours the preview and rewrites the value edit; colours from the
 * system colour dialog and from a screen pick also enter through SetColor. The dialog's result is
 * the value edit's text, read by object name, so typed text comes back as it stands.
 */
#include "insert/colordialog.h"

#include "insert/insertregistration.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace kx {

namespace {

// Width of the brightness bar; the field stops 6 pixels short of it. In a 260-pixel-wide widget
// the field covers x 0 to 238 and the bar x 245 to 259.
constexpr int kBarWidth = 15;

// The system colour dialog's colour: it opens on the last one chosen or
// picked, for the rest of the run.
QColor& systemDialogColor() {
  // A function-local static, made on first use and shared by every dialog; callers assign to it
  // through the returned reference.
  static QColor color = Qt::white;
  return color;
}

QString hintText(const QColor& color) {
  return QStringLiteral("RGB(%1, %2, %3)\nHex: %4")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(PickerColorText(color.red(), color.green(), color.blue()));
}

}  // namespace

// --- colour field -----------------------------------------------------------------

TColorField::TColorField(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(160, 120);
}

QRect TColorField::fieldRect() const { return rect().adjusted(0, 0, -(kBarWidth + 6), 0); }

QRect TColorField::barRect() const { return QRect(width() - kBarWidth, 0, kBarWidth, height()); }

QColor TColorField::ColorAt(QPoint point) const {
  const QRect field = fieldRect();
  if (field.contains(point)) {
    // Integer arithmetic, with hue 0 at the left edge and 359 at the right: in a field 239 wide, x
    // = 119 gives 359 * 119 / 238 = 179. The max(1, ...) keeps a one-pixel field from dividing by
    // zero.
    const int hue = std::clamp(359 * (point.x() - field.left()) / std::max(1, field.width() - 1), 0, 359);
    const int saturation = std::clamp(255 - 255 * (point.y() - field.top()) / std::max(1, field.height() - 1), 0, 255);
    return QColor::fromHsv(hue, saturation, 255);
  }
  const QRect bar = barRect();
  if (bar.contains(point)) {
    // The bar keeps the current hue and saturation and maps only brightness, from 255 at the top
    // to 0 at the bottom, so dragging it never moves the field marker.
    const int value = std::clamp(255 - 255 * (point.y() - bar.top()) / std::max(1, bar.height() - 1), 0, 255);
    QColor color = m_color.toHsv();
    // hsvHue() is -1 for greys; it is turned into 0, and their zero saturation keeps the result
    // grey.
    return QColor::fromHsv(std::max(0, color.hsvHue()), color.hsvSaturation(), value);
  }
  return {};
}

void TColorField::SetColor(const QColor& color) {
  // The colour is stored as RGB, and the signal is sent even when the colour is unchanged, so
  // every pick rewrites the dialog's value edit.
  if (!color.isValid()) return;
  m_color = color.toRgb();
  update();
  emit colorChanged(m_color);
}

void TColorField::pick(QPoint point) {
  const QColor color = ColorAt(point);
  if (color.isValid()) SetColor(color);
}

void TColorField::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Remembers which area the press began in, so a drag keeps changing that area after the pointer
  // leaves it.
  m_dragBar = barRect().contains(event->position().toPoint());
  pick(event->position().toPoint());
}

void TColorField::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (const QColor under = ColorAt(point); under.isValid())
    setToolTip(hintText(under));
  if (event->buttons() & Qt::LeftButton) {
    const QRect area = m_dragBar ? barRect() : fieldRect();
    // Clamping the point into the remembered area keeps every drag position on a valid colour.
    pick(QPoint(std::clamp(point.x(), area.left(), area.right()), std::clamp(point.y(), area.top(), area.bottom())));
  }
}

void TColorField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect field = fieldRect();
  QImage image(field.size(), QImage::Format_RGB32);
  // The field image is rebuilt pixel by pixel from ColorAt on each paint; it does not depend on
  // the current colour.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, ColorAt(field.topLeft() + QPoint(x, y)));
  painter.drawImage(field.topLeft(), image);
  const QRect bar = barRect();
  const QColor hsv = m_color.toHsv();
  QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
  shade.setColorAt(0, QColor::fromHsv(std::max(0, hsv.hsvHue()), hsv.hsvSaturation(), 255));
  shade.setColorAt(1, Qt::black);
  painter.fillRect(bar, shade);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(field.adjusted(0, 0, -1, -1));
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  // Where the selected colour lies.
  const int x = field.left() + std::max(0, hsv.hsvHue()) * (field.width() - 1) / 359;
  // Inverse of ColorAt's field mapping; brightness does not move the ring, only the bar line
  // below.
  const int y = field.top() + (255 - hsv.hsvSaturation()) * (field.height() - 1) / 255;
  painter.setPen(hsv.value() > 128 && hsv.hsvSaturation() < 100 ? Qt::black : Qt::white);
  painter.drawEllipse(QPoint(x, y), 4, 4);
  const int v = bar.top() + (255 - hsv.value()) * (bar.height() - 1) / 255;
  painter.setPen(Qt::white);
  painter.drawLine(bar.left(), v, bar.right(), v);
}

// --- the dialog -------------------------------------------------------------------

Tdlg_colors::Tdlg_colors(QWidget* parent)
    : TInsertDialog(QStringLiteral("More Colors"), parent), m_field(new TColorField(this)), m_preview(new QFrame(this)),
      m_value(new QLineEdit(QStringLiteral("#000000"), this)) {
  setObjectName(QStringLiteral("Tdlg_colors"));
  SetHeaderTitle(QStringLiteral("More colors"));
  m_field->setObjectName(QStringLiteral("ColorPicker"));
  m_preview->setObjectName(QStringLiteral("selColorPanel"));
  m_preview->setFrameShape(QFrame::StyledPanel);
  m_preview->setMinimumSize(60, 24);
  m_preview->setAutoFillBackground(true);
  m_value->setObjectName(QStringLiteral("edtValue"));

  auto* row = new QHBoxLayout;
  row->addWidget(m_field, 1);
  auto* side = new QFormLayout;
  side->addRow(QStringLiteral("Selected:"), m_preview);
  side->addRow(QStringLiteral("Value:"), m_value);
  auto* custom = new QPushButton(QStringLiteral("Custom..."), this);
  custom->setObjectName(QStringLiteral("btnCustomColors"));
  custom->setAutoDefault(false);
  side->addRow(custom);
  auto* select = new QPushButton(QStringLiteral("&Select..."), this);
  select->setObjectName(QStringLiteral("btnSelect"));
  select->setAutoDefault(false);
  side->addRow(select);
  select->setVisible(InsertPrompts().screenPickAvailable());
  row->addLayout(side);
  Body()->addLayout(row);
  OkButton()->setObjectName(QStringLiteral("btnOk"));
  CancelButton()->setObjectName(QStringLiteral("btnCancel"));

  connect(m_field, &TColorField::colorChanged, this, &Tdlg_colors::setCurrent);
  connect(custom, &QPushButton::clicked, this, &Tdlg_colors::ChooseCustomColor);
  connect(select, &QPushButton::clicked, this, &Tdlg_colors::SelectFromScreen);
  SetBuilder([](const TDialogFields& fields) { return TDialogResult::Memo(fields.text("edtValue")); });
  // setCurrent fills the preview and the edit at once; the field also starts black but sends no
  // signal here.
  setCurrent(Qt::black);
}

QString Tdlg_colors::ValueText() const { return m_value->text(); }

void Tdlg_colors::setCurrent(const QColor& color) {
  m_current = color.toRgb();
  QPalette palette = m_preview->palette();
  palette.setColor(QPalette::Window, m_current);
  m_preview->setPalette(palette);
  m_value->setText(PickerColorText(m_current.red(), m_current.green(), m_current.blue()));
}

void Tdlg_colors::ChooseCustomColor() {
  // The system dialog opens on the remembered colour; an invalid result means it was cancelled,
  // and nothing changes.
  const QColor chosen = InsertPrompts().customColor(this, systemDialogColor());
  if (!chosen.isValid()) return;
  systemDialogColor() = chosen;
  // SetColor emits colorChanged, which reaches setCurrent.
  m_field->SetColor(chosen);
}

void Tdlg_colors::SelectFromScreen() {
  // The callback checks this guard, so a dialog destroyed before it runs is left untouched, and so
  // is the remembered colour.
  QPointer<Tdlg_colors> self = this;
  InsertPrompts().screenColor([self](std::optional<QColor> color) {
    if (!self || !color) return;
    systemDialogColor() = *color;
    self->m_field->SetColor(*color);
  });
}

std::optional<QString> RunColorPicker(QWidget* parent) {
  Tdlg_colors dialog(parent);
  // The dialog lives on the stack; its text is read before it is destroyed, and only after Ok.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.ValueText();
}

}  // namespace kx
