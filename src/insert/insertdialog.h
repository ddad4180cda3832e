#pragma once
// What every insert dialog shares: made fresh for one use, modal and
// centred on the screen, a header band with its title, Escape closing it
// from any of its controls, Ok as the default button, the Advanced and CSS
// pages and the escape option. A dialog only collects its fields; a builder
// makes the text from them, and the dialog hands that text over through
// a callback: it never touches the editor.

#include "insert/dialogtexts.h"

#include <QDateTime>
#include <QDialog>
#include <QSpinBox>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kx {

class THeaderBand;

// How a dialog's text reaches the document.
struct TDialogResult {
  enum class Channel { None, Memo, Wrap, CaretMarker };
  Channel channel = Channel::None;
  QString text;   // the text; for Wrap the part before the selection
  QString close;  // Wrap: the part after it

  static TDialogResult Memo(const QString& text) { return {Channel::Memo, text, {}}; }
  static TDialogResult Wrap(const TWrapTexts& wrap) { return {Channel::Wrap, wrap.open, wrap.close}; }
  static TDialogResult CaretMarker(const QString& text) { return {Channel::CaretMarker, text, {}}; }
};
// Builds the result from the fields; nothing means Ok does nothing yet (the
// dialog stays open), a result with Channel::None closes without inserting.
using TDialogBuilder = std::function<std::optional<TDialogResult>(const TDialogFields& fields)>;

// The questions dialogs ask outside themselves; tests answer them.
struct TInsertDialogPrompts {
  // A file to open; empty on Cancel. `filter` is in Qt's form.
  std::function<QString(QWidget* parent, const QString& filter)> openFile;
  // The colour picker's value text after Ok; nothing on Cancel.
  std::function<std::optional<QString>(QWidget* parent)> pickColor;
  // The clock of the date and time dialog.
  std::function<QDateTime()> now;
  // The drop-down list's item dialog, filled with `row`; nothing on Cancel.
  std::function<std::optional<TDropDownRow>(QWidget* parent, const TDropDownRow& row)> dropDownItem;
};
TInsertDialogPrompts& InsertDialogPrompts();

// A spin box that tells when its arrows (or arrow keys) step it, apart from
// typing.
class TSpinEdit : public QSpinBox {
  Q_OBJECT

public:
  using QSpinBox::QSpinBox;
  void stepBy(int steps) override;

signals:
  void stepped(int value);
};

// Controls named after their fields.
QLineEdit* NewEdit(QWidget* parent, const QString& name, const QString& initial = {});
// Editable: `initial` is its text. A drop-down list: the item `initial` is
// chosen, or none when it is empty.
QComboBox* NewCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable = true,
                    const QString& initial = {});
QCheckBox* NewCheck(QWidget* parent, const QString& caption, const QString& name, bool checked = false);
// A "..." button that asks for a file and writes the path, or only the file
// name unless `fullPath` is checked, into `edit`. `accept`, when set, sees
// the path first and may refuse it (nothing changes then).
QToolButton* NewBrowseButton(QLineEdit* edit, QCheckBox* fullPath, const QString& filter,
                             std::function<bool(const QString& path)> accept = {});
// A "..." button that opens the colour picker; Ok there replaces the edit's
// text with the picker's value.
QToolButton* NewColorButton(QLineEdit* edit);

// Rows of captioned controls on one page, each control named after its
// field. The helpers return the control for further wiring.
class TForm {
public:
  explicit TForm(QWidget* page);
  QFormLayout* Layout() const { return m_layout; }
  QWidget* Page() const { return m_page; }

  QLineEdit* Edit(const QString& caption, const QString& name, const QString& initial = {});
  // Editable: `initial` is its text. A drop-down list: the item `initial`
  // is chosen, or none when it is empty.
  QComboBox* Combo(const QString& caption, const QString& name, const QStringList& items, bool editable = true,
                   const QString& initial = {});
  QCheckBox* Check(const QString& caption, const QString& name, bool checked = false);
  TSpinEdit* Spin(const QString& caption, const QString& name, int value, int minimum, int maximum);
  QPlainTextEdit* Memo(const QString& caption, const QString& name);
  void Row(const QString& caption, QWidget* widget);
  void Row(const QString& caption, QLayout* layout);
  // An edit with a "..." button that asks for a file and a " Full path"
  // box: the edit gets the path or only the file name. `accept`, when set,
  // sees the path first and may refuse it (nothing changes then).
  QLineEdit* FileEdit(const QString& caption, const QString& name, const QString& filter, const QString& fullPathName,
                      std::function<bool(const QString& path)> accept = {});
  // An edit with a "..." button that opens the colour picker; Ok there
  // replaces the edit's text with the picker's value.
  QLineEdit* ColorEdit(const QString& caption, const QString& name, const QString& initial = {});

private:
  QWidget* m_page;
  QFormLayout* m_layout;
};

class TInsertDialog : public QDialog {
  Q_OBJECT

public:
  TInsertDialog(const QString& caption, QWidget* parent);
  ~TInsertDialog() override;

  // The title bar's and the header band's text.
  void SetCaption(const QString& caption);
  void SetHeaderTitle(const QString& title);
  QString HeaderTitle() const;
  void SetBuilder(TDialogBuilder builder) { m_builder = std::move(builder); }
  void SetHandOver(std::function<void(const TDialogResult&)> handOver) { m_handOver = std::move(handOver); }
  // A dialog that stays open after handing over (Ok inserts again).
  void SetKeepOpen(bool keepOpen) { m_keepOpen = keepOpen; }

  // What the controls hold now, by control name.
  TDialogFields Fields() const;
  std::optional<TDialogResult> Result() const;

  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }
  QVBoxLayout* Body() const { return m_body; }
  // The tab pages, made on first use.
  QTabWidget* Pages();
  TForm AddPage(const QString& caption);
  // The common Advanced and CSS pages; the dialog may add rows to them.
  TForm AddAdvancedPage();
  TForm AddCssPage();
  QCheckBox* AddEscapeOption();

  // Builds and hands over; closes unless the dialog stays open. Ok does
  // nothing while the builder has no result yet.
  void HandOver();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  bool ownsKeyTarget(QObject* watched) const;

  THeaderBand* m_header;
  QVBoxLayout* m_body;
  QHBoxLayout* m_buttons;
  QTabWidget* m_pages = nullptr;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  TDialogBuilder m_builder;
  std::function<void(const TDialogResult&)> m_handOver;
  bool m_keepOpen = false;
  bool m_centred = false;
};

}  // namespace kx
