/*
 * Builds the shared frame of the insert dialogs and the helpers that fill their pages. THeaderBand
 * paints the title above the body, and TForm adds captioned, named controls to one tab page, so
 * that Fields can later read every named control back by its object name. Ok runs HandOver, which
 * asks the builder for a result from Fields and passes it to the hand-over callback. Escape is
 * caught by an application-wide event filter that the constructor installs and the destructor
 * removes. File, colour, clock and drop-down questions go through InsertDialogPrompts, so tests
 * can replace them.
 */
#include "insert/insertdialog.h"

#include "insert/colordialog.h"
#include "insert/insertdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kx {

// The title in large white letters on a dark gradient, a black strip
// beneath.
class THeaderBand : public QWidget {
public:
  explicit THeaderBand(QWidget* parent) : QWidget(parent) {
    // 46 pixels is the 43-pixel gradient band plus the 3-pixel black strip that paintEvent draws
    // beneath it.
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setTitle(const QString& title) {
    m_title = title;
    // minimumSizeHint depends on the title's width, so the layout has to be told to ask for it
    // again.
    updateGeometry();
    update();
  }
  QString title() const { return m_title; }
  // Never narrower than the title: a small dialog would cut it off.
  QSize minimumSizeHint() const override {
    // A title 200 pixels wide in the title font asks for at least 224 pixels, 12 on each side.
    return QSize(QFontMetrics(titleFont()).horizontalAdvance(m_title) + 2 * kMargin, height());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // With a height of 46 the band covers rows 0 to 42, and the strip below it starts at
    // band.bottom() + 1 = 43 and covers rows 43 to 45.
    const QRect band = rect().adjusted(0, 0, 0, -3);
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, QColor(0x36, 0x36, 0x36));
    painter.fillRect(band, gradient);
    painter.fillRect(QRect(0, band.bottom() + 1, width(), 3), Qt::black);
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    // The text is inset by kMargin on both sides and centred vertically in the band only, not over
    // the strip.
    painter.drawText(band.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignVCenter | Qt::AlignLeft, m_title);
  }

private:
  static constexpr int kMargin = 12;
  QFont titleFont() const {
    QFont font = this->font();
    // The title scales the widget's own font, so it follows the application's font size.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    return font;
  }

  QString m_title;
};

TInsertDialogPrompts& InsertDialogPrompts() {
  // Made on the first call and returned by reference, so a test can replace any of the four
  // functions. The browse and colour buttons look them up at click time, so they use the
  // replacement.
  static TInsertDialogPrompts prompts{
      [](QWidget* parent, const QString& filter) {
        // An empty string on Cancel, which NewBrowseButton takes as no choice.
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), filter);
      },
      [](QWidget* parent) { return RunColorPicker(parent); },
      [] { return QDateTime::currentDateTime(); },
      [](QWidget* parent, const TDropDownRow& row) { return RunDropDownItemDialog(parent, row); },
  };
  return prompts;
}

void TSpinEdit::stepBy(int steps) {
  // Typed text does not pass through stepBy, so stepped fires only for steps. It is emitted after
  // the base class has applied the step, so value() is already the new value.
  QSpinBox::stepBy(steps);
  emit stepped(value());
}

// --- controls -------------------------------------------------------------------

QLineEdit* NewEdit(QWidget* parent, const QString& name, const QString& initial) {
  auto* edit = new QLineEdit(initial, parent);
  // Fields reads controls back by object name, so the name is the field's key.
  edit->setObjectName(name);
  return edit;
}

QComboBox* NewCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable,
                    const QString& initial) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(editable);
  box->addItems(items);
  if (editable) {
    // NoInsert keeps typed text from being added as a new item. Index -1 clears the shown item;
    // setEditText must come after it, or the cleared index would blank the text again.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCurrentIndex(-1);
    box->setEditText(initial);
  } else {
    // indexOf gives -1 when `initial` is not an item, so an unknown initial value also leaves
    // nothing chosen.
    box->setCurrentIndex(initial.isEmpty() ? -1 : int(items.indexOf(initial)));
  }
  return box;
}

QCheckBox* NewCheck(QWidget* parent, const QString& caption, const QString& name, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

QToolButton* NewBrowseButton(QLineEdit* edit, QCheckBox* fullPath, const QString& filter,
                             std::function<bool(const QString&)> accept) {
  auto* browse = new QToolButton(edit->parentWidget());
  browse->setText(QStringLiteral("..."));
  // The name is the edit's with "_browse" appended. Fields skips the button anyway, because a tool
  // button is not checkable.
  browse->setObjectName(edit->objectName() + QStringLiteral("_browse"));
  // The edit is the connection's context, so the lambda goes away with the edit.
  QObject::connect(browse, &QToolButton::clicked, edit, [=] {
    const QString path = InsertDialogPrompts().openFile(edit->window(), filter);
    if (path.isEmpty()) return;
    if (accept && !accept(path)) return;
    // With no Full path box the whole path goes in. With an unchecked box only the file name goes
    // in: "/home/pics/a.png" becomes "a.png".
    edit->setText(!fullPath || fullPath->isChecked() ? path : QFileInfo(path).fileName());
  });
  return browse;
}

QToolButton* NewColorButton(QLineEdit* edit) {
  auto* pick = new QToolButton(edit->parentWidget());
  pick->setText(QStringLiteral("..."));
  pick->setObjectName(edit->objectName() + QStringLiteral("_pick"));
  QObject::connect(pick, &QToolButton::clicked, edit, [edit] {
    // A cancelled picker returns nothing and leaves the text as it was.
    if (const std::optional<QString> value = InsertDialogPrompts().pickColor(edit->window())) edit->setText(*value);
  });
  return pick;
}

// --- TForm --------------------------------------------------------------------

TForm::TForm(QWidget* page) : m_page(page), m_layout(new QFormLayout(page)) {
  // Fields stretch to the form's width whatever the platform style's default.
  m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

QLineEdit* TForm::Edit(const QString& caption, const QString& name, const QString& initial) {
  QLineEdit* edit = NewEdit(m_page, name, initial);
  Row(caption, edit);
  return edit;
}

QComboBox* TForm::Combo(const QString& caption, const QString& name, const QStringList& items, bool editable,
                        const QString& initial) {
  QComboBox* box = NewCombo(m_page, name, items, editable, initial);
  Row(caption, box);
  return box;
}

QCheckBox* TForm::Check(const QString& caption, const QString& name, bool checked) {
  QCheckBox* box = NewCheck(m_page, caption, name, checked);
  // A check box carries its own caption, so it takes a whole row with no label.
  m_layout->addRow(box);
  return box;
}

TSpinEdit* TForm::Spin(const QString& caption, const QString& name, int value, int minimum, int maximum) {
  auto* spin = new TSpinEdit(m_page);
  spin->setObjectName(name);
  spin->setRange(minimum, maximum);
  // The range is set before the value; a value outside QSpinBox's default 0 to 99 would otherwise
  // be clamped.
  spin->setValue(value);
  Row(caption, spin);
  return spin;
}

QPlainTextEdit* TForm::Memo(const QString& caption, const QString& name) {
  auto* memo = new QPlainTextEdit(m_page);
  memo->setObjectName(name);
  // Tab moves focus instead of typing a tab, so the keyboard can leave the memo.
  memo->setTabChangesFocus(true);
  Row(caption, memo);
  return memo;
}

void TForm::Row(const QString& caption, QWidget* widget) {
  // An empty caption gives the control the full row width with no label.
  if (caption.isEmpty())
    m_layout->addRow(widget);
  else
    m_layout->addRow(caption, widget);
}

void TForm::Row(const QString& caption, QLayout* layout) {
  if (caption.isEmpty()) {
    m_layout->addRow(layout);
    return;
  }
  // The form gives a label a buddy only beside a widget; without one its
  // "&" would show instead of marking the key.
  auto* label = new QLabel(caption, m_page);
  // Only direct widgets of the row are searched. In FileEdit and ColorEdit the first of them is
  // the edit.
  for (int i = 0; i < layout->count(); ++i) {
    if (QWidget* field = layout->itemAt(i)->widget()) {
      label->setBuddy(field);
      break;
    }
  }
  m_layout->addRow(label, layout);
}

QLineEdit* TForm::FileEdit(const QString& caption, const QString& name, const QString& filter,
                           const QString& fullPathName, std::function<bool(const QString&)> accept) {
  QLineEdit* edit = NewEdit(m_page, name);
  // NewCheck leaves the box unchecked, so by default a browsed file gives only its file name.
  QCheckBox* fullPath = NewCheck(m_page, QStringLiteral(" Full path"), fullPathName);
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(NewBrowseButton(edit, fullPath, filter, std::move(accept)));
  row->addWidget(fullPath);
  Row(caption, row);
  return edit;
}

QLineEdit* TForm::ColorEdit(const QString& caption, const QString& name, const QString& initial) {
  QLineEdit* edit = NewEdit(m_page, name, initial);
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(NewColorButton(edit));
  Row(caption, row);
  return edit;
}

// --- TInsertDialog ------------------------------------------------------------

TInsertDialog::TInsertDialog(const QString& caption, QWidget* parent)
    : QDialog(parent), m_header(new THeaderBand(this)), m_body(new QVBoxLayout), m_buttons(new QHBoxLayout),
      m_ok(new QPushButton(QStringLiteral("Ok"), this)), m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  // The modal path in showDialog deletes the dialog after exec, and the modeless path turns this
  // attribute back on.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // No outer margins, so the header band spans the dialog edge to edge. The content below gets its
  // own 10-pixel margins.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_header);
  auto* content = new QVBoxLayout;
  content->setContentsMargins(10, 10, 10, 10);
  content->addLayout(m_body, 1);
  m_buttons->addStretch(1);
  m_buttons->addWidget(m_ok);
  m_buttons->addWidget(m_cancel);
  content->addLayout(m_buttons);
  layout->addLayout(content, 1);
  m_ok->setObjectName(QStringLiteral("btn_ok"));
  m_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // Ok is the default button, so Enter in a line edit presses it. Cancel is not auto-default, so
  // focusing it does not take the default role from Ok.
  m_ok->setDefault(true);
  m_ok->setAutoDefault(true);
  m_cancel->setAutoDefault(false);
  // Ok goes through HandOver rather than accept, so a builder with no result can keep the dialog
  // open.
  connect(m_ok, &QPushButton::clicked, this, &TInsertDialog::HandOver);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  SetCaption(caption);
  // The filter sees the key presses of every object in the application; eventFilter narrows them
  // to this dialog's own widgets.
  qApp->installEventFilter(this);
}

TInsertDialog::~TInsertDialog() { qApp->removeEventFilter(this); }

void TInsertDialog::SetCaption(const QString& caption) {
  setWindowTitle(caption);
  m_header->setTitle(caption);
}

void TInsertDialog::SetHeaderTitle(const QString& title) { m_header->setTitle(title); }

QString TInsertDialog::HeaderTitle() const { return m_header->title(); }

QTabWidget* TInsertDialog::Pages() {
  if (!m_pages) {
    // Made on first use, so a dialog with no pages has no empty tab widget. It takes the body's
    // stretch.
    m_pages = new QTabWidget(this);
    m_body->addWidget(m_pages, 1);
  }
  return m_pages;
}

TForm TInsertDialog::AddPage(const QString& caption) {
  // The page has no parent until addTab reparents it into the tab widget.
  auto* page = new QWidget;
  Pages()->addTab(page, caption);
  // TForm holds only pointers to the page and its layout, so the returned copy stays usable.
  return TForm(page);
}

TForm TInsertDialog::AddAdvancedPage() {
  TForm form = AddPage(QStringLiteral("Advanced"));
  form.Edit(QStringLiteral("&Name:"), QStringLiteral("edt_name"));
  form.Edit(QStringLiteral("Id:"), QStringLiteral("edt_id"));
  form.Edit(QStringLiteral("Tab:"), QStringLiteral("edt_tab"));
  form.Edit(QStringLiteral("Language:"), QStringLiteral("edt_language"));
  form.Combo(QStringLiteral("Direction:"), QStringLiteral("edt_dir"), {QStringLiteral("LTR"), QStringLiteral("RTL")});
  form.Combo(QStringLiteral("&Accesskey:"), QStringLiteral("edt_accesskey"), AccessKeys());
  form.Edit(QStringLiteral("Title:"), QStringLiteral("edt_title"));
  return form;
}

TForm TInsertDialog::AddCssPage() {
  TForm form = AddPage(QStringLiteral("CSS"));
  form.Edit(QStringLiteral("Style:"), QStringLiteral("edt_style"));
  form.Edit(QStringLiteral("Class: "), QStringLiteral("edt_class"));
  return form;
}

QCheckBox* TInsertDialog::AddEscapeOption() {
  auto* escape = new QCheckBox(QStringLiteral("Escape all \" characters (PHP)"), this);
  escape->setObjectName(QStringLiteral("chk_escape"));
  // Index 0 puts the box before the stretch, at the left end of the button row.
  m_buttons->insertWidget(0, escape);
  return escape;
}

TDialogFields TInsertDialog::Fields() const {
  TDialogFields fields;
  // findChildren searches recursively, so it finds controls on every page, in row layouts and in
  // the button row. Names starting with "qt_" belong to Qt's inner widgets, such as a spin box's
  // own line edit, and are skipped.
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    // The order of the casts matters. A spin box gives its displayed text, prefix and suffix
    // included. Only checkable buttons give a bool, so Ok and Cancel are skipped.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      fields.set(name, edit->text());
    else if (auto* box = qobject_cast<QComboBox*>(w))
      fields.set(name, box->currentText());
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
      fields.set(name, spin->text());
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
      fields.set(name, memo->toPlainText());
    else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
      fields.set(name, button->isChecked());
  }
  return fields;
}

std::optional<TDialogResult> TInsertDialog::Result() const {
  // With no builder the result has Channel::None, so Ok just closes.
  if (!m_builder) return TDialogResult{};
  return m_builder(Fields());
}

void TInsertDialog::HandOver() {
  const std::optional<TDialogResult> result = Result();
  if (!result) return;
  // Channel::None skips the hand-over but still closes the dialog, unless it stays open.
  if (result->channel != TDialogResult::Channel::None && m_handOver) m_handOver(*result);
  if (!m_keepOpen) accept();
}

// Escape closes the dialog from any of its controls, before the control
// sees the key; windows of their own (file dialogs, the colour picker)
// keep theirs.
bool TInsertDialog::ownsKeyTarget(QObject* watched) const {
  // The walk climbs parents from the key's target. Reaching the dialog means the target is one of
  // its controls. A window of its own that is not a popup ends the walk, so a popup opened from
  // the dialog still counts as the dialog's.
  for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget()) {
    if (w == this) return true;
    if (w->isWindow() && w->windowType() != Qt::Popup) return false;
  }
  return false;
}

bool TInsertDialog::eventFilter(QObject* watched, QEvent* event) {
  // A hidden dialog ignores Escape. Returning true eats the key, so the focused control never sees
  // it.
  if (event->type() == QEvent::KeyPress && isVisible() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && ownsKeyTarget(watched)) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TInsertDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred only on the first show; later shows keep wherever the user moved it.
  if (m_centred) return;
  m_centred = true;
  // The parent's screen, or the primary screen for a dialog without a parent.
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // frameGeometry includes the title bar, and the available geometry leaves out task bars, so the
  // whole window is centred in the usable area.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

}  // namespace kx
