/*
 * Supplies the toolbar's colour widgets and the screen colour pick. TColorPalette lays the fixed
 * list from Colors() out as a grid of swatch buttons, each emitting colorChosen with its own
 * colour. StartScreenColorPick creates a ScreenPicker and starts it after a delay. Start captures
 * the whole virtual desktop, covers it with a frameless window showing the capture, and grabs
 * keyboard and mouse. Finish passes the clicked pixel, or nothing, to the callback and deletes the
 * window.
 */
#include "insert/colorwidgets.h"

#include "insert/inserttexts.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace kx {

namespace {

QIcon swatch(const QColor& color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

// The desktop as it was when the pick began, over the whole virtual
// screen; the pixel under a left click is the answer.
class ScreenPicker : public QWidget {
public:
  // Parentless, so it is a top-level window of its own; the callback is held until finish.
  explicit ScreenPicker(std::function<void(std::optional<QColor>)> done)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_done(std::move(done)) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // A modal dialog that starts the pick must not block the clicks.
    setWindowModality(Qt::ApplicationModal);
  }

  void start() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, or when the grab gives an empty image, the callback gets nothing
    // at once.
    if (!screen) return finish(std::nullopt);
    const QRect area = screen->virtualGeometry();
    m_shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    m_image = m_shot.toImage();
    if (m_image.isNull()) return finish(std::nullopt);
    setGeometry(area);
    show();
    raise();
    activateWindow();
    // Grabbing keyboard and mouse sends Escape and clicks here wherever the pointer is.
    grabKeyboard();
    grabMouse(Qt::CrossCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(rect(), m_shot);
    // m_cursor starts at (-1, -1), which lies outside the image, so no hint box is drawn until the
    // mouse moves.
    const std::optional<QColor> color = colorAt(m_cursor);
    if (!color) return;
    const QString text = QStringLiteral("RGB(%1, %2, %3)\nHex: %4")
                             .arg(color->red())
                             .arg(color->green())
                             .arg(color->blue())
                             .arg(HtmlColorText(color->red(), color->green(), color->blue()));
    // The box is the text's size plus 6 pixels on the left, 4 above and below, and 30 on the right
    // for the sample square. Text 120 by 30 gives a box 156 by 38.
    QRect box = painter.fontMetrics().boundingRect(QRect(0, 0, 400, 100), Qt::AlignLeft, text).adjusted(-6, -4, 30, 4);
    box.moveTopLeft(m_cursor + QPoint(16, 16));
    // If the box below and right of the cursor spills off the window, it moves above and left of
    // it instead.
    if (!rect().contains(box)) box.moveBottomRight(m_cursor - QPoint(16, 16));
    painter.fillRect(box, palette().toolTipBase());
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.fillRect(QRect(box.right() - 22, box.top() + 6, 16, 16), *color);
    painter.drawText(box.adjusted(6, 4, -28, -4), Qt::AlignLeft | Qt::AlignVCenter, text);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    m_cursor = event->position().toPoint();
    update();
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      finish(colorAt(event->position().toPoint()));
    else
      finish(std::nullopt);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) finish(std::nullopt);
  }

private:
  std::optional<QColor> colorAt(QPoint point) const {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return std::nullopt;
    // Scales widget coordinates to image pixels, so a capture whose size differs from the window
    // still samples under the cursor: with a window 1920 wide and an image 3840 wide, x = 100
    // reads pixel 200.
    const QPoint pixel(point.x() * m_image.width() / width(), point.y() * m_image.height() / height());
    if (!m_image.rect().contains(pixel)) return std::nullopt;
    return m_image.pixelColor(pixel);
  }

  void finish(std::optional<QColor> color) {
    // An empty m_done means finish already ran. The callback is moved out before it is called, so
    // a second finish, even one from inside it, stops here. deleteLater lets this call complete
    // first.
    if (!m_done) return;
    releaseKeyboard();
    releaseMouse();
    auto done = std::move(m_done);
    m_done = nullptr;
    close();
    deleteLater();
    done(color);
  }

  std::function<void(std::optional<QColor>)> m_done;
  QPixmap m_shot;
  QImage m_image;
  QPoint m_cursor{-1, -1};
};

}  // namespace

// Cell i goes to row i / 8, column i % 8, so the 40 colours fill 5 rows of 8. Each lambda keeps
// its own copy of the colour.
TColorPalette::TColorPalette(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(2);
  const QList<QColor>& colors = Colors();
  for (int i = 0; i < colors.size(); ++i) {
    auto* cell = new QToolButton(this);
    cell->setAutoRaise(true);
    cell->setIcon(swatch(colors[i]));
    cell->setToolTip(HtmlColorText(colors[i].red(), colors[i].green(), colors[i].blue()));
    const QColor color = colors[i];
    connect(cell, &QToolButton::clicked, this, [this, color] { emit colorChosen(color); });
    grid->addWidget(cell, i / 8, i % 8);
  }
}

const QList<QColor>& TColorPalette::Colors() {
  // Built once on the first call and shared afterwards; the list order sets each colour's cell.
  static const QList<QColor> colors = [] {
    QList<QColor> list;
    for (const char* name :
         {"#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399", "#333333",
          "#800000", "#ff6600", "#808000", "#008000", "#008080", "#0000ff", "#666699", "#808080",
          "#ff0000", "#ff9900", "#99cc00", "#339966", "#33cccc", "#3366ff", "#800080", "#969696",
          "#ff00ff", "#ffcc00", "#ffff00", "#00ff00", "#00ffff", "#00ccff", "#993366", "#c0c0c0",
          "#ff99cc", "#ffcc99", "#ffff99", "#ccffcc", "#ccffff", "#99ccff", "#cc99ff", "#ffffff"})
      list << QColor(QLatin1String(name));
    return list;
  }();
  return colors;
}

QIcon ColorBarIcon(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
  // A small "C" of colour above the bar.
  painter.drawArc(QRect(3, 1, 9, 9), 45 * 16, 270 * 16);
  const QRect bar(0, 12, 16, 4);
  // The bar is the bottom 4 rows; an invalid colour gets a button-coloured bar with a shadow
  // frame.
  if (color.isValid()) {
    painter.fillRect(bar, color);
  } else {
    painter.fillRect(bar, QGuiApplication::palette().button());
    painter.setPen(QGuiApplication::palette().color(QPalette::Shadow));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
  }
  return QIcon(pixmap);
}

bool ScreenColorPickAvailable() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void StartScreenColorPick(std::function<void(std::optional<QColor>)> done) {
  QPointer<ScreenPicker> picker = new ScreenPicker(std::move(done));
  // Give a window that was just minimised time to leave the screen.
  QTimer::singleShot(300, picker, [picker] {
    // The timer's context is the picker, and the guard is checked again, so a picker deleted
    // before 300 ms have passed is never started.
    if (picker) picker->start();
  });
}

}  // namespace kx
