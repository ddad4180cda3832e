/*
 * Combo boxes and a font list. TKZNCombobox2000 can draw flat, repainting on hover and focus
 * changes so that its edge follows IsHot. TKZNIECombobox2000 adds inline completion: its event
 * filter and keyPressEvent record the last key, and on each edit by the user textTyped looks for a
 * match among the items and selects the appended rest, so further typing replaces it.
 * TKZNFontListBox2000 lists browser font names, marking scalable ones with an outline icon drawn
 * by its delegate, and refills whenever an option changes.
 */
#include "insert/kzncontrols.h"

#include "insert/combocompletion.h"
#include "insert/inserttexts.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <qdrawutil.h>

namespace kx {

// --- flat combo box -----------------------------------------------------------

TKZNCombobox2000::TKZNCombobox2000(QWidget* parent) : QComboBox(parent) { setAttribute(Qt::WA_Hover); }

void TKZNCombobox2000::SetFlat(bool flat) {
  if (flat == m_flat) return;
  m_flat = flat;
  // A flat box draws its own edge in paintEvent, so the style's frame is turned off.
  setFrame(!flat);
  update();
}

bool TKZNCombobox2000::IsHot() const {
  // An editable box keeps the focus in its line edit, so that focus counts as hot too.
  return isEnabled() && (underMouse() || hasFocus() || (lineEdit() && lineEdit()->hasFocus()));
}

bool TKZNCombobox2000::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Only a flat box changes its edge with the hot state, so only it needs the repaint.
      if (m_flat) update();
      break;
    default:
      break;
  }
  return QComboBox::event(event);
}

void TKZNCombobox2000::paintEvent(QPaintEvent* event) {
  if (!m_flat) return QComboBox::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // With the frame cleared, the style draws no frame; the hot or plain edge is drawn below
  // instead.
  option.frame = false;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // An editable box shows its text in its line edit, so the label is drawn only for a non-editable
  // one.
  if (!isEditable()) painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  // Hot: a thin sunken edge; otherwise a frame in the button colour.
  if (IsHot()) {
    qDrawShadeRect(&painter, rect(), palette(), true, 1);
  } else {
    painter.setPen(palette().color(QPalette::Button));
    // The rectangle shrinks by one pixel so that the one-pixel pen stays inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// --- completing combo box -----------------------------------------------------

TKZNIECombobox2000::TKZNIECombobox2000(QWidget* parent) : TKZNCombobox2000(parent) { SetEditable(true); }

void TKZNIECombobox2000::SetEditable(bool editable) {
  setEditable(editable);
  // setEditable creates the line edit first, so it exists when attachEdit hooks it; turning
  // editing off does not unhook it.
  if (editable) attachEdit();
}

void TKZNIECombobox2000::attachEdit() {
  QLineEdit* edit = lineEdit();
  // The property stops a second filter and connection on the same edit, which would otherwise
  // complete each keystroke twice.
  if (!edit || edit->property("kxCompleting").toBool()) return;
  edit->setProperty("kxCompleting", true);
  // Our own completion replaces the box's.
  setCompleter(nullptr);
  // With NoInsert, pressing Enter does not add the typed text to the items.
  setInsertPolicy(QComboBox::NoInsert);
  edit->installEventFilter(this);
  // textEdited fires only for edits made by the user, so the setText in textTyped does not trigger
  // completion again.
  connect(edit, &QLineEdit::textEdited, this, &TKZNIECombobox2000::textTyped);
}

bool TKZNIECombobox2000::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == lineEdit())
    m_lastKey = static_cast<QKeyEvent*>(event)->key();
  return TKZNCombobox2000::eventFilter(watched, event);
}

void TKZNIECombobox2000::keyPressEvent(QKeyEvent* event) {
  // With the focus on the box (tabbed into, as in a dialog) the box hands
  // its keys to the edit part directly, past the edit's filter.
  m_lastKey = event->key();
  TKZNCombobox2000::keyPressEvent(event);
}

void TKZNIECombobox2000::textTyped(const QString& text) {
  // Skipping Backspace and Delete lets the user remove a selected completion without it coming
  // back.
  if (!m_complete || !isEditable() || m_lastKey == Qt::Key_Backspace || m_lastKey == Qt::Key_Delete) return;
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  const std::optional<TComboCompletion> found = FindComboCompletion(text, items, m_minLength);
  if (!found) return;
  QString completeWith = found->completeWith;
  bool doComplete = true;
  // The callback may change the completed text or cancel by clearing doComplete.
  if (m_onComplete) m_onComplete(m_lastKey, completeWith, doComplete);
  if (!doComplete) return;
  QLineEdit* edit = lineEdit();
  edit->setText(text + completeWith);
  // Typing "Ar" with completion "ial" gives "Arial" with "ial" selected, from position 2 for 3
  // characters.
  edit->setSelection(int(text.size()), int(completeWith.size()));
}

// --- font list ------------------------------------------------------------------

namespace {

// The role holds whether the family is smoothly scalable, which decides the mark.
constexpr int kOutlineRole = Qt::UserRole + 1;
constexpr int kEntryHeight = 16;

// Two letter-T outlines, a grey one and a black one offset from it.
void drawOutlineMark(QPainter& painter, QPoint at) {
  const auto letter = [&](QPoint origin, const QColor& color) {
    painter.setPen(color);
    painter.drawLine(origin, origin + QPoint(7, 0));
    painter.drawLine(origin + QPoint(3, 0), origin + QPoint(3, 8));
    painter.drawLine(origin + QPoint(4, 0), origin + QPoint(4, 8));
  };
  letter(at, Qt::gray);
  // The second letter is offset by (4, 3) from the first, so the two outlines overlap.
  letter(at + QPoint(4, 3), Qt::black);
}

class TFontEntryDelegate : public QStyledItemDelegate {
public:
  explicit TFontEntryDelegate(TKZNFontListBox2000* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const QString name = index.data(Qt::DisplayRole).toString();
    int left = option.rect.left();
    if (index.data(kOutlineRole).toBool()) {
      drawOutlineMark(*painter, option.rect.topLeft() + QPoint(2, 2));
      // The text moves 16 pixels right to clear the mark; entries without the mark start at the
      // left edge.
      left += 16;
    }
    QFont font = option.font;
    // With UseItemFont on, each name is drawn in its own family.
    if (m_list->UseItemFont()) font.setFamily(name);
    painter->setFont(font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(left, option.rect.top(), option.rect.right() - left, option.rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width adds the 16 pixels of the mark; every entry gets the fixed height.
    return {QStyledItemDelegate::sizeHint(option, index).width() + 16, kEntryHeight};
  }

private:
  TKZNFontListBox2000* m_list;
};

}  // namespace

TKZNFontListBox2000::TKZNFontListBox2000(QWidget* parent) : QListWidget(parent) {
  // The delegate is parented to the list and is deleted with it.
  setItemDelegate(new TFontEntryDelegate(this));
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { setToolTip(item->text()); });
  fill();
}

bool TKZNFontListBox2000::IsTrueType(const QString& family) { return QFontDatabase::isSmoothlyScalable(family); }

void TKZNFontListBox2000::SetTTonly(bool ttOnly) {
  m_ttOnly = ttOnly;
  // Refilling clears the list and makes the first row current again.
  fill();
}

void TKZNFontListBox2000::SetUseItemFont(bool useItemFont) {
  m_useItemFont = useItemFont;
  // The item font affects only painting, but refilling also resets the current row to the first.
  fill();
}

void TKZNFontListBox2000::fill() {
  clear();
  // The names a page can name: "Nimbus Sans", not Qt's "Nimbus Sans [urw]".
  QStringList families = BrowserFontFamilies(QFontDatabase::families());
  families.removeAll(QStringLiteral("Default"));
  for (const QString& family : families) {
    const bool outline = IsTrueType(family);
    if (m_ttOnly && !outline) continue;
    auto* item = new QListWidgetItem(family, this);
    item->setData(kOutlineRole, outline);
  }
  // The first row is made current only when the list has entries.
  if (count() > 0) setCurrentRow(0);
}

}  // namespace kx
