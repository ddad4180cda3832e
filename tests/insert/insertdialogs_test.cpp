/*
 * Exercises the insert dialogs through Qt Test. Each test either builds a dialog with
 * CreateInsertDialog or triggers a registered command on a fake main services object, then sets
 * controls by object name and checks the text the dialog yields or the text that lands in the
 * memo. A modal dialog blocks inside the triggering call, so whenModal queues a timer that finds
 * the active modal widget and acts on it from inside that dialog's event loop. The fixture copies
 * the global InsertPrompts and InsertDialogPrompts before each test and restores them afterwards,
 * so a test may replace the colour, file, clock and drop-down item hooks freely.
 */
#include "common/fakemainservices.h"
#include "documents/editmemo.h"
#include "insert/colordialog.h"
#include "insert/insertdialogs.h"
#include "insert/insertregistration.h"
#include "insert/kzncontrols.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

using namespace kx;

namespace {

// The QApplication comes from the other file of this test program.

// Looks for the modal dialog every 10 ms; each timer owns the next step.
void pollForModal(const std::function<void(QDialog*)>& act, int tries) {
  // When a modal dialog is active, act runs on it and polling stops; act runs inside the dialog's
  // exec loop, so closing the dialog there lets the blocked trigger call return.
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return act(dialog);
  // After 200 tries, about two seconds at 10 ms each, this records a non-fatal gtest failure
  // instead of rescheduling.
  if (tries >= 200) return ADD_FAILURE() << "no modal dialog";
  // act and tries are captured by value because the timer fires after this call has returned.
  QTimer::singleShot(10, [act, tries] { pollForModal(act, tries + 1); });
}

// Runs `act` on the modal dialog that the next call opens.
void whenModal(std::function<void(QDialog*)> act) {
  // A zero-delay timer fires only once an event loop runs, which here is the exec loop of the
  // modal dialog that the next call opens; act is moved into the lambda, so the caller's copy is
  // not used afterwards.
  QTimer::singleShot(0, [act = std::move(act)] { pollForModal(act, 0); });
}

// The dialog is wide enough for the title in its dark band.
bool titleFits(QDialog* dialog, const QString& title) {
  // The header title is measured in the dialog's font at 1.6 times its point size, made bold, and
  // 24 pixels are added as margin; for example, a 9 pt font becomes 14.4 pt bold, and a title 300
  // px wide then needs a dialog at least 324 px wide.
  QFont font = dialog->font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  return dialog->width() >= QFontMetrics(font).horizontalAdvance(title) + 24;
}

// Looks a descendant up by object name and records a non-fatal failure that names it when absent;
// in that case it returns null to the caller.
template <typename T>
T* child(QWidget* parent, const char* name) {
  T* found = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

void clickOk(QDialog* dialog) {
  // The static_cast assumes an insert dialog; a real mouse click is sent so the button's clicked
  // handling runs as it would for a user.
  QTest::mouseClick(static_cast<TInsertDialog*>(dialog)->OkButton(), Qt::LeftButton);
}

QString resultText(const TInsertDialog& dialog) {
  const std::optional<TDialogResult> result = dialog.Result();
  // An empty optional becomes the text "<no result>", so a failed expectation shows it apart from
  // an empty insertion.
  return result ? result->text : QStringLiteral("<no result>");
}

class InsertDialogsUi : public ::testing::Test {
protected:
  void SetUp() override {
    // Copies of the global prompt hooks, kept so that TearDown can put them back after a test has
    // replaced them.
    m_commandPrompts = InsertPrompts();
    m_dialogPrompts = InsertDialogPrompts();
    // The file path below is programFolder plus "tab.dat" with no separator added, so
    // programFolder has to end in one; mkpath also creates any missing parents.
    QDir().mkpath(fake.programFolder);
    QFile tab(fake.programFolder + "tab.dat");
    // An ASSERT in SetUp keeps the test body from running when the file cannot be written.
    ASSERT_TRUE(tab.open(QIODevice::WriteOnly));
    tab.write("\t\r\n");
    tab.close();
    // The file is written before RegisterInsertCommands runs, so it is already in the program
    // folder during registration; memo is the edit control of a fresh document, where triggered
    // commands insert their text.
    RegisterInsertCommands(fake.registry, fake);
    memo = fake.NewDocument()->EditMemo();
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed test body, so the hooks are restored in every case.
    InsertPrompts() = m_commandPrompts;
    InsertDialogPrompts() = m_dialogPrompts;
  }
  bool trigger(const char* id) { return fake.registry.Trigger(QString::fromLatin1(id)); }
  // Takes ownership of the raw pointer, which is null for an unknown class name; the dialog has no
  // parent widget.
  std::unique_ptr<TInsertDialog> make(const char* dialogClass, const TDialogContext& context = {}) {
    return std::unique_ptr<TInsertDialog>(CreateInsertDialog(QString::fromLatin1(dialogClass), context, nullptr));
  }

  // Holds the command registry, the temp folder, the program folder and the record of shell-opened
  // links that the tests check.
  kxtest::FakeMainServices fake;
  TEditMemo* memo = nullptr;

private:
  TInsertPrompts m_commandPrompts;
  TInsertDialogPrompts m_dialogPrompts;
};

TEST_F(InsertDialogsUi, EveryDialogCommandHasItsDialog) {
  // Tdlg_colors is skipped in the loop below because it is not among these classes; it is built
  // directly as Tdlg_colors in ColorPickerWays.
  QStringList classes = InsertDialogClasses();
  for (const TInsertCommand& c : InsertCommands()) {
    if (c.action != TInsertAction::Dialog) continue;
    // Every command with the Dialog action must have a handler in the registry, whether or not its
    // class is listed.
    EXPECT_TRUE(fake.registry.Find(c.id)->HasHandler()) << qPrintable(c.id);
    if (c.dialog != u"Tdlg_colors") EXPECT_TRUE(classes.contains(c.dialog)) << qPrintable(c.dialog);
  }
  // With a fresh, empty document, the date and time command is already enabled.
  EXPECT_TRUE(fake.registry.Find("aDateTime")->IsEnabled());

  // Only names that appear in one of these two lists are checked for the escape box; any other
  // class may have it or lack it.
  const QStringList withEscape{"Tdlg_hyperlink", "Tdlg_picture", "Tdlg_table", "Tdlg_list", "Tdlg_divContainer",
                               "Tdlg_form_text", "Tdlg_form_dropdown", "Tdlg_font", "Tdlg_flash", "Tdlg_embed",
                               "Tdlg_meta", "Tdlg_cssimport", "Tdlg_cssimportrule"};
  const QStringList withoutEscape{"Tdlg_htmlstart", "Tdlg_phpservervariables", "Tdlg_specialCharacters",
                                  "Tdlg_openwindow", "Tdlg_datetime", "Tdlg_cssmediarule"};
  for (const QString& name : classes) {
    std::unique_ptr<TInsertDialog> dialog(CreateInsertDialog(name, {}, nullptr));
    ASSERT_NE(dialog, nullptr) << qPrintable(name);
    EXPECT_EQ(dialog->objectName(), name);
    // Every listed class shows the same header and window title; Tdlg_colors differs in letter
    // case and is not in this loop.
    EXPECT_EQ(dialog->HeaderTitle(), dialog->windowTitle());
    EXPECT_TRUE(dialog->OkButton()->isDefault()) << qPrintable(name);
    const bool escape = dialog->findChild<QCheckBox*>("chk_escape") != nullptr;
    if (withEscape.contains(name)) EXPECT_TRUE(escape) << qPrintable(name);
    if (withoutEscape.contains(name)) EXPECT_FALSE(escape) << qPrintable(name);
    // adjustSize applies the layout's size hint, so the width that titleFits compares is the
    // dialog's natural width.
    dialog->adjustSize();
    EXPECT_TRUE(titleFits(dialog.get(), dialog->HeaderTitle())) << qPrintable(name);
    // A caption's "&" marks its key; without a buddy it would show.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (QString(label->text()).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
        EXPECT_NE(label->buddy(), nullptr) << qPrintable(name + ": " + label->text());
  }
  // An unknown class name gives null rather than a default dialog.
  EXPECT_EQ(CreateInsertDialog("Tdlg_nothing", {}, nullptr), nullptr);
}

// Escape closes the dialog wherever the focus is, a grid cell's editor
// included, and nothing is inserted.
TEST_F(InsertDialogsUi, EscapeClosesFromAnyControl) {
  // A single flag serves both passes, so a hand-over in either pass fails the final check.
  bool handedOver = false;
  for (const char* target : {"edt_title", "TableGrid"}) {
    std::unique_ptr<TInsertDialog> dialog = make("Tdlg_table");
    // The hand-over callback would receive the result if Escape inserted anything.
    dialog->SetHandOver([&](const TDialogResult&) { handedOver = true; });
    // Shown without exec, so key events reach the dialog without blocking the test.
    dialog->show();
    QWidget* focus = child<QWidget>(dialog.get(), target);
    if (auto* grid = qobject_cast<QTableWidget*>(focus)) {
      grid->setCurrentCell(0, 0);
      // When cell (0,0) has no item, the comma expression first creates one and then yields it,
      // because editItem opens an editor only on an existing item.
      grid->editItem(grid->item(0, 0) ? grid->item(0, 0) : (grid->setItem(0, 0, new QTableWidgetItem), grid->item(0, 0)));
      // The open cell editor normally holds the focus; when no widget has focus, for example with
      // no active window, the key goes to the grid instead.
      focus = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
    }
    // The key goes to the focused child, so it must travel up to the dialog to close it.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << target;
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << target;
  }
  EXPECT_FALSE(handedOver);
}

TEST_F(InsertDialogsUi, MoreColorsThenOkAtOnceInsertsBlack) {
  whenModal([](QDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "Tdlg_colors");
    // Ok is pressed without touching the picker, so the initial colour is what gets inserted.
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("aMoreColors"));
  EXPECT_EQ(memo->text(), "#000000");
}

TEST_F(InsertDialogsUi, ColorPickerWays) {
  Tdlg_colors dialog(nullptr);
  EXPECT_EQ(dialog.HeaderTitle(), "More colors");
  EXPECT_EQ(dialog.windowTitle(), "More Colors");
  const auto preview = [&] { return child<QFrame>(&dialog, "selColorPanel")->palette().color(QPalette::Window); };

  // ValueText is upper-case hex of the RGB parts: 255, 128 and 0 give FF, 80 and 00.
  dialog.ColorPicker()->SetColor(QColor(255, 128, 0));
  EXPECT_EQ(dialog.ValueText(), "#FF8000");
  EXPECT_EQ(preview(), QColor(255, 128, 0));

  // The field picks what it shows under the mouse.
  const QPoint where(40, 30);
  // The colour under a point depends on the field's size, so the size is fixed before anything is
  // read.
  dialog.ColorPicker()->resize(260, 180);
  // The expected colour comes from ColorAt before the click, so the test does not depend on how
  // the field lays out its colours.
  const QColor shown = dialog.ColorPicker()->ColorAt(where).toRgb();
  QTest::mouseClick(dialog.ColorPicker(), Qt::LeftButton, {}, where);
  EXPECT_EQ(dialog.CurrentColor(), shown);
  EXPECT_EQ(dialog.ValueText(), PickerColorText(shown.red(), shown.green(), shown.blue()));

  QList<QColor> offered;
  QColor answer;
  // The hook records each initial colour and returns the current answer; a default QColor is
  // invalid, and the dialog treats it as a cancel.
  InsertPrompts().customColor = [&](QWidget*, const QColor& initial) {
    offered << initial;
    return answer;
  };
  dialog.ColorPicker()->SetColor(QColor(255, 128, 0));
  // With the invalid answer, both the text and the picker keep their orange.
  dialog.ChooseCustomColor();  // cancelled
  EXPECT_EQ(dialog.ValueText(), "#FF8000");
  EXPECT_EQ(dialog.ColorPicker()->Color(), QColor(255, 128, 0));

  // This hook calls done at once with (1,2,3), so the screen pick finishes synchronously.
  InsertPrompts().screenColor = [](std::function<void(std::optional<QColor>)> done) { done(QColor(1, 2, 3)); };
  dialog.SelectFromScreen();
  EXPECT_EQ(dialog.ValueText(), "#010203");
  EXPECT_EQ(dialog.ColorPicker()->Color(), QColor(1, 2, 3));
  answer = QColor(0, 255, 0);
  dialog.ChooseCustomColor();
  // Two calls were recorded: the cancelled one and this one.
  ASSERT_EQ(offered.size(), 2);
  EXPECT_EQ(offered[1], QColor(1, 2, 3)) << "the system dialog opens on the picked colour";
  EXPECT_EQ(dialog.ValueText(), "#00FF00");
  EXPECT_EQ(preview(), QColor(0, 255, 0));

  // Text typed by hand becomes the result unchanged, even when it is a colour name rather than
  // hex.
  child<QLineEdit>(&dialog, "edtValue")->setText("red");
  EXPECT_EQ(resultText(dialog), "red");
}

TEST_F(InsertDialogsUi, HyperlinkTakesTheSelectionAndInsertsThroughTheMemo) {
  // After selectAll, the selected text becomes the link's description.
  memo->loadDocumentText("a link", lbfWindows);
  memo->selectAll();
  whenModal([](QDialog* dialog) {
    EXPECT_EQ(child<QLineEdit>(dialog, "edt_description")->text(), "a link");
    child<QComboBox>(dialog, "cb_url")->setCurrentIndex(1);
    QTest::keyClicks(child<QLineEdit>(dialog, "edt_url"), "example.org");
    child<QComboBox>(dialog, "edt_dir")->setEditText("RTL");
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("aHyperlink"));
  // A dir attribute is written because the direction combo has text.
  EXPECT_EQ(memo->text(), "<a href=\"http://example.org\" dir=\"RTL\">a link</a>");
  // One undo brings the selected text back, so the insertion that replaced the selection is a
  // single undo step.
  memo->undo();
  EXPECT_EQ(memo->text(), "a link");
}

TEST_F(InsertDialogsUi, ButtonCommandsPresetTheType) {
  whenModal([](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Submit Button");
    EXPECT_EQ(static_cast<TInsertDialog*>(dialog)->HeaderTitle(), "Submit Button");
    // The submit command presets the radio button as well as the title.
    EXPECT_TRUE(child<QRadioButton>(dialog, "chk_submit")->isChecked());
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("aFormSubmit"));
  EXPECT_EQ(memo->text(), "<input type=\"submit\" />");
}

TEST_F(InsertDialogsUi, TableGridFollowsOnlyTheSpinButtons) {
  std::unique_ptr<TInsertDialog> dialog = make("Tdlg_table");
  auto* grid = child<QTableWidget>(dialog.get(), "TableGrid");
  auto* rows = child<TSpinEdit>(dialog.get(), "edt_rows");
  auto* cols = child<TSpinEdit>(dialog.get(), "edt_cols");
  // The rows start at 1, so stepping once makes the grid 2 rows.
  rows->stepBy(1);
  EXPECT_EQ(grid->rowCount(), 2);
  // A value set directly, as typing would, leaves the grid's size alone.
  rows->setValue(7);  // typed, not stepped
  EXPECT_EQ(grid->rowCount(), 2);
  cols->setValue(1);
  // Stepping from 1 gives 0, yet the grid never drops below one column.
  cols->stepBy(-1);   // 0: the grid keeps one column
  EXPECT_EQ(grid->columnCount(), 1);
  grid->setItem(0, 0, new QTableWidgetItem("a"));
  // Two rows of one column: cell (0,0) holds "a" and the other cell is empty; each cell line
  // starts with a tab.
  EXPECT_EQ(resultText(*dialog), "<table>\n<tr>\n\t<td>a</td>\n</tr>\n<tr>\n\t<td></td>\n</tr>\n</table>");

  InsertDialogPrompts().pickColor = [](QWidget*) { return std::optional<QString>("#123456"); };
  child<QToolButton>(dialog.get(), "edt_bordercolor_pick")->click();
  // An empty optional stands for a cancelled pick, so the background field is left as it was and
  // no bgcolor attribute appears.
  InsertDialogPrompts().pickColor = [](QWidget*) { return std::optional<QString>(); };
  child<QToolButton>(dialog.get(), "edt_bgcolor_pick")->click();
  EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_bordercolor")->text(), "#123456");
  // Only bordercolor is added to the table tag, because the background pick was cancelled.
  EXPECT_TRUE(resultText(*dialog).startsWith("<table bordercolor=\"#123456\">\n"));
}

// A chosen picture gives its size and preview; a file that is no picture
// changes nothing.
TEST_F(InsertDialogsUi, ImageBrowseReadsThePictureSize) {
  // The file has a .gif name but PNG content; Qt finds an image's format from its content, so the
  // name does not matter.
  const QString picture = fake.temp.filePath("dot.gif");
  QImage image(7, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture, "PNG"));
  const QString text = fake.temp.filePath("notes.gif");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();

  for (const char* dialogClass : {"Tdlg_picture", "Tdlg_form_image"}) {
    std::unique_ptr<TInsertDialog> dialog = make(dialogClass);
    QString chosen = picture;
    // chosen is captured by reference, so each reassignment below changes the answer to the next
    // browse.
    InsertDialogPrompts().openFile = [&](QWidget*, const QString&) { return chosen; };
    child<QToolButton>(dialog.get(), "edt_url_browse")->click();
    // Without the full-path box, only the file name is kept.
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_url")->text(), "dot.gif");
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_width")->text(), "7");
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_height")->text(), "3");
    // A picture that loads also fills the Preview label.
    EXPECT_FALSE(child<QLabel>(dialog.get(), "Preview")->pixmap().isNull());

    // A file that does not load as a picture leaves the URL, the width and the height as they
    // were, even with the full-path box checked.
    chosen = text;
    child<QCheckBox>(dialog.get(), "CheckboxFullpath")->setChecked(true);
    child<QToolButton>(dialog.get(), "edt_url_browse")->click();
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_url")->text(), "dot.gif");
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_width")->text(), "7");

    chosen = picture;
    child<QToolButton>(dialog.get(), "edt_url_browse")->click();
    // A loadable file with the full-path box checked keeps its whole path.
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "edt_url")->text(), picture) << "full path";
  }
}

TEST_F(InsertDialogsUi, DropDownRowsAreAddedChangedAndMoved) {
  std::unique_ptr<TInsertDialog> dialog = make("Tdlg_form_dropdown");
  // The item dialog shows its whole title; Cancel adds nothing.
  whenModal([](QDialog* item) {
    // The hook is still the default here, so the real item dialog opens and is checked for its
    // title, then rejected.
    EXPECT_TRUE(titleFits(item, "Dropdown Properties"));
    item->reject();
  });
  child<QPushButton>(dialog.get(), "btn_add")->click();
  EXPECT_EQ(child<QTreeWidget>(dialog.get(), "ListViewDropDown")->topLevelItemCount(), 0);

  QList<TDropDownRow> answers{{"One", "1"}, {"Two", ""}, {"Three", "3"}};
  InsertDialogPrompts().dropDownItem = [&](QWidget*, const TDropDownRow&) -> std::optional<TDropDownRow> {
    // Each call takes the next answer; once the answers run out, nullopt acts as a cancel.
    return answers.isEmpty() ? std::nullopt : std::optional(answers.takeFirst());
  };
  auto* list = child<QTreeWidget>(dialog.get(), "ListViewDropDown");
  const auto press = [&](const char* name) { child<QPushButton>(dialog.get(), name)->click(); };
  // Four presses and three answers, so the fourth add finds the list empty and adds nothing.
  for (int i = 0; i < 4; ++i) press("btn_add");  // the fourth is cancelled
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // Each row reads as "text=value", so "Two=" is a row with an empty value.
  const auto rows = [&] {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
    return texts;
  };
  const auto selected = [&] {
    QList<int> indexes;
    for (QTreeWidgetItem* item : list->selectedItems()) indexes << list->indexOfTopLevelItem(item);
    return indexes;
  };

  list->topLevelItem(0)->setSelected(true);
  press("btn_moveup");  // first row: nothing
  EXPECT_EQ(rows(), (QStringList{"One=1", "Two=", "Three=3"}));
  press("btn_movedown");
  EXPECT_EQ(rows(), (QStringList{"Two=", "One=1", "Three=3"}));
  // The selection moves with the row, so the next move acts on the same entry.
  EXPECT_EQ(selected(), QList<int>{1});
  press("btn_movedown");
  press("btn_movedown");  // last row: nothing
  EXPECT_EQ(rows(), (QStringList{"Two=", "Three=3", "One=1"}));
  EXPECT_EQ(selected(), QList<int>{2});

  answers = {{"Uno", "1"}};
  // Modify acts on the selected row, index 2 ("One=1"), and replaces it with Uno=1.
  press("btn_modify");
  list->clearSelection();
  list->topLevelItem(1)->setSelected(true);
  // Removes "Three=3", the row selected at index 1.
  press("btn_remove");
  EXPECT_EQ(rows(), (QStringList{"Two=", "Uno=1"}));
  // An empty value writes the option with no value attribute.
  EXPECT_EQ(resultText(*dialog),
            "<select size=\"1\">\n\t<option>Two</option>\n\t<option value=\"1\">Uno</option>\n</select>");
}

TEST_F(InsertDialogsUi, DateAndTimeUseTheClockAsOfOk) {
  QDateTime now(QDate(2007, 3, 3), QTime(9, 5));
  // The lambda captures now by reference, so later changes to now change what the dialog reads as
  // the current time.
  InsertDialogPrompts().now = [&] { return now; };
  std::unique_ptr<TInsertDialog> dialog = make("Tdlg_datetime");
  auto* list = child<QListWidget>(dialog.get(), "ListboxDateTime");
  ASSERT_EQ(list->count(), 8);
  // The list rows are formatted from the clock when the dialog is built; row 5 shows hours and
  // minutes.
  EXPECT_EQ(list->item(5)->text(), "09:05");
  EXPECT_EQ(child<QDateEdit>(dialog.get(), "DateTimePicker1")->date(), now.date()) << "the picker starts on today";
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
  // Result is dereferenced directly because, even with no row chosen, it holds a value whose
  // channel is None.
  EXPECT_EQ(dialog->Result()->channel, TDialogResult::Channel::None) << "no row: nothing to insert";

  list->setCurrentRow(5);
  EXPECT_TRUE(dialog->OkButton()->isEnabled());
  // 09:05 plus 120 seconds is 09:07; the row still shows 09:05, but the result uses the clock at
  // the moment it is asked for.
  now = now.addSecs(120);
  EXPECT_EQ(list->item(5)->text(), "09:05");
  EXPECT_EQ(resultText(*dialog), "09:07");
  // Button1 rebuilds the rows from the current clock.
  child<QPushButton>(dialog.get(), "Button1")->click();
  EXPECT_EQ(list->item(5)->text(), "09:07");

  child<QRadioButton>(dialog.get(), "rd_date")->setChecked(true);
  EXPECT_FALSE(list->isEnabled());
  auto* picker = child<QDateEdit>(dialog.get(), "DateTimePicker1");
  EXPECT_TRUE(picker->isEnabled());
  picker->setDate(QDate(2001, 2, 3));
  // The expected text is built with the same locale call, so the check holds in any locale.
  EXPECT_EQ(resultText(*dialog), QLocale().toString(QDate(2001, 2, 3), QLocale::ShortFormat));
}

// Ok follows what there is to insert: the picker's date in the Date mode,
// a chosen row in the other.
TEST_F(InsertDialogsUi, DateModeNeedsNoRowOfTheList) {
  InsertDialogPrompts().now = [] { return QDateTime(QDate(2007, 3, 3), QTime(9, 5)); };
  whenModal([](QDialog* dialog) {
    auto* ok = static_cast<TInsertDialog*>(dialog)->OkButton();
    EXPECT_FALSE(ok->isEnabled());
    // Mouse clicks are used so the radio buttons toggle as they would for a user.
    QTest::mouseClick(child<QRadioButton>(dialog, "rd_date"), Qt::LeftButton);
    child<QDateEdit>(dialog, "DateTimePicker1")->setDate(QDate(2001, 2, 3));
    EXPECT_TRUE(ok->isEnabled()) << "the picked date can be inserted";
    QTest::mouseClick(child<QRadioButton>(dialog, "rd_datetime"), Qt::LeftButton);
    EXPECT_FALSE(ok->isEnabled()) << "no row chosen";
    QTest::mouseClick(child<QRadioButton>(dialog, "rd_date"), Qt::LeftButton);
    clickOk(dialog);
    // If Ok left the dialog open, rejecting it lets the trigger return, and the memo check then
    // fails instead of blocking.
    if (dialog->isVisible()) dialog->reject();
  });
  ASSERT_TRUE(trigger("aDateTime"));
  EXPECT_EQ(memo->text(), QLocale().toString(QDate(2001, 2, 3), QLocale::ShortFormat));
}

TEST_F(InsertDialogsUi, DateAndTimeFromTheToolsCommand) {
  InsertDialogPrompts().now = [] { return QDateTime(QDate(2007, 3, 3), QTime(13, 0)); };
  whenModal([](QDialog* dialog) {
    auto* list = child<QListWidget>(dialog, "ListboxDateTime");
    list->setCurrentRow(5);
    // Return in the list acts as the default Ok button, inserting row 5 formatted from the 13:00
    // clock.
    QTest::keyClick(list, Qt::Key_Return);
  });
  ASSERT_TRUE(trigger("aDateTime"));
  EXPECT_EQ(memo->text(), "13:00");
}

TEST_F(InsertDialogsUi, CompletingComboBox) {
  TKZNIECombobox2000 box;
  box.addItems({"LEFT", "RIGHT"});
  // No current item and empty text, so completion starts from a blank edit.
  box.setCurrentIndex(-1);
  box.setEditText({});
  box.show();
  QLineEdit* edit = box.lineEdit();
  QTest::keyClicks(edit, "l");
  // The typed letter keeps its case, and the rest of the matching item follows in the item's case,
  // selected, so the next key replaces it.
  EXPECT_EQ(edit->text(), "lEFT");
  EXPECT_EQ(edit->selectedText(), "EFT");
  QTest::keyClicks(edit, "e");
  EXPECT_EQ(edit->text(), "leFT");
  EXPECT_EQ(edit->selectedText(), "FT");
  // Backspace removes only the selected completion "FT".
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "le") << "Backspace never completes";
  // The caret moves from 2 to 1, so Delete removes the "e".
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "l");
  edit->clear();
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(edit->text(), "x");
  edit->clear();
  QTest::keyClicks(edit, "r");
  // Matching ignores case: "r" finds RIGHT.
  EXPECT_EQ(edit->text(), "rIGHT");

  // Keys the box itself gets (it has the focus when tabbed into) are the
  // same: Backspace takes the completed part away and completes nothing.
  edit->clear();
  QTest::keyClicks(&box, "ri");
  EXPECT_EQ(edit->text(), "riGHT");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "ri");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "r");
  // Delete with the caret at the end removes nothing and completes nothing.
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "r");

  // Setting doComplete to false in the callback stops the completion.
  box.SetOnComplete([](int, QString&, bool& doComplete) { doComplete = false; });
  edit->clear();
  QTest::keyClicks(edit, "le");
  EXPECT_EQ(edit->text(), "le");
  // Whatever the callback writes into completeWith becomes the completion, so "le" turns into
  // "leX".
  box.SetOnComplete([](int, QString& completeWith, bool&) { completeWith = "X"; });
  edit->clear();
  QTest::keyClicks(edit, "le");
  EXPECT_EQ(edit->text(), "leX");

  box.SetComplete(false);
  edit->clear();
  QTest::keyClicks(edit, "l");
  EXPECT_EQ(edit->text(), "l");

  TKZNIECombobox2000 list;
  // Turned non-editable before the items are added, so it has no line edit.
  list.SetEditable(false);
  list.addItems({"LEFT", "RIGHT"});
  EXPECT_EQ(list.lineEdit(), nullptr) << "a drop-down list has no text to complete";

  box.SetFlat(true);
  // SetFlat toggles the combo box frame both ways.
  EXPECT_FALSE(box.hasFrame());
  box.SetFlat(false);
  EXPECT_TRUE(box.hasFrame());
}

TEST_F(InsertDialogsUi, FontList) {
  TKZNFontListBox2000 fonts;
  ASSERT_GT(fonts.count(), 0);
  // The list fills on construction, and its first row is current.
  EXPECT_EQ(fonts.currentRow(), 0);
  EXPECT_TRUE(fonts.findItems("Default", Qt::MatchExactly).isEmpty());
  fonts.SetTTonly(true);
  // With the filter on, each remaining name passes IsTrueType.
  for (int i = 0; i < fonts.count(); ++i) EXPECT_TRUE(TKZNFontListBox2000::IsTrueType(fonts.item(i)->text()));
  const int outlineFonts = fonts.count();
  fonts.SetUseItemFont(true);
  // Turning on the item font must neither rebuild the list unfiltered nor move the current row.
  EXPECT_EQ(fonts.count(), outlineFonts) << "the item font keeps the filter";
  EXPECT_EQ(fonts.currentRow(), 0);
  fonts.show();
  // A click at the centre of the first row sets the list's tooltip to that font's name.
  QTest::mouseClick(fonts.viewport(), Qt::LeftButton, {}, fonts.visualItemRect(fonts.item(0)).center());
  EXPECT_EQ(fonts.toolTip(), fonts.item(0)->text());
}

TEST_F(InsertDialogsUi, CssSelectorsUseTheWrapAndMarkerChannels) {
  memo->loadDocumentText("", lbfWindows);
  whenModal([](QDialog* dialog) {
    // Ok stays disabled until an element is chosen.
    EXPECT_FALSE(static_cast<TInsertDialog*>(dialog)->OkButton()->isEnabled());
    auto* list = child<QListWidget>(dialog, "cssSIMPLE");
    // The row comes from CssElements so the test does not depend on list order; the int cast
    // narrows the qsizetype from indexOf.
    list->setCurrentRow(int(CssElements().indexOf("p")));
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("TBXItem188"));
  // "p {\r\n\t" is 6 characters, so the caret ends after the tab inside the braces.
  EXPECT_EQ(memo->text(), "p {\r\n\t\r\n}");
  EXPECT_EQ(memo->caretIndex(), 6);

  memo->loadDocumentText("", lbfWindows);
  whenModal([](QDialog* dialog) {
    child<QListWidget>(dialog, "cssCHILD1")->setCurrentRow(int(CssElements().indexOf("ul")));
    // With only one of the two lists chosen, Ok is ignored and the dialog stays open.
    clickOk(dialog);  // one edit empty: nothing happens
    EXPECT_TRUE(dialog->isVisible());
    child<QListWidget>(dialog, "cssCHILD2")->setCurrentRow(int(CssElements().indexOf("li")));
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("TBXItem185"));
  // "ul > li {" is 9 characters, the line break makes 11 and the two spaces 13, so the caret sits
  // after the indent; this selector indents with spaces, the simple one with a tab.
  EXPECT_EQ(memo->text(), "ul > li {\r\n  \r\n}");
  EXPECT_EQ(memo->caretIndex(), 13);

  std::unique_ptr<TInsertDialog> pseudo = make("Tdlg_css_selector_pseudo");
  child<QListWidget>(pseudo.get(), "cssPSEUDO1")->setCurrentRow(0);  // "a"
  EXPECT_EQ(child<QLineEdit>(pseudo.get(), "cssPSEUDOedit1")->text(), "") << "no pseudo-class yet";
  child<QListWidget>(pseudo.get(), "cssPSEUDO2")->setCurrentRow(int(CssPseudoClasses().indexOf(":hover")));
  // Picking a pseudo-class joins it to the element.
  EXPECT_EQ(child<QLineEdit>(pseudo.get(), "cssPSEUDOedit1")->text(), "a:hover");
  child<QLineEdit>(pseudo.get(), "cssPSEUDOedit2")->setText("nav");
  child<QRadioButton>(pseudo.get(), "RadioId1")->setChecked(true);
  // RadioId1 puts "#nav" between the element and the pseudo-class.
  EXPECT_EQ(child<QLineEdit>(pseudo.get(), "cssPSEUDOedit1")->text(), "a#nav:hover");
  EXPECT_TRUE(pseudo->OkButton()->isEnabled());
  // The result holds the caret marker where the caret should go, between "\n" breaks.
  EXPECT_EQ(resultText(*pseudo), "a#nav:hover {\n" + IMainServices::CaretMarker() + "\n}");

  std::unique_ptr<TInsertDialog> byClass = make("Tdlg_css_selector_class");
  child<QLineEdit>(byClass.get(), "cssCLASSedit2")->setText("intro");
  // A class name with no element chosen leaves the selector field empty.
  EXPECT_EQ(child<QLineEdit>(byClass.get(), "cssCLASSedit1")->text(), "") << "no element: left alone";
  child<QListWidget>(byClass.get(), "cssCLASS")->setCurrentRow(int(CssElements().indexOf("p")));
  EXPECT_EQ(child<QLineEdit>(byClass.get(), "cssCLASSedit1")->text(), "p.intro");
  child<QRadioButton>(byClass.get(), "RadioId")->setChecked(true);
  // RadioId switches the "." to "#".
  EXPECT_EQ(child<QLineEdit>(byClass.get(), "cssCLASSedit1")->text(), "p#intro");
}

TEST_F(InsertDialogsUi, MetaStaysOpenForSeveralInsertions) {
  // The meta dialog opens without blocking, so trigger returns while it is still on screen.
  ASSERT_TRUE(trigger("aMeta"));
  TInsertDialog* meta = nullptr;
  // The trigger hands back no dialog, so the dialog is looked up among the visible top-level
  // widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Tdlg_meta" && w->isVisible()) meta = static_cast<TInsertDialog*>(w);
  ASSERT_NE(meta, nullptr);
  EXPECT_FALSE(meta->isModal());
  child<QComboBox>(meta, "edt_metatype")->setEditText("Refresh");
  child<QPlainTextEdit>(meta, "Content")->setPlainText("5");
  meta->OkButton()->click();
  child<QComboBox>(meta, "edt_metatype")->setEditText("Author");
  child<QPlainTextEdit>(meta, "Content")->setPlainText("me");
  meta->OkButton()->click();
  EXPECT_TRUE(meta->isVisible());
  // Each Ok appends one tag while the dialog stays open; the two insertions follow each other with
  // no separator.
  EXPECT_EQ(memo->text(), "<meta http-equiv=\"Refresh\" content=\"5\" /><meta http-equiv=\"Author\" content=\"me\" />");
  QPointer<TInsertDialog> guard = meta;
  meta->CancelButton()->click();
  // A deferred delete runs only when its posted event is processed; sending the posted events here
  // destroys the dialog without an event loop, and the QPointer then reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull()) << "released when closed";
}

TEST_F(InsertDialogsUi, ListsOfServerVariablesAndSpecialCharacters) {
  whenModal([](QDialog* dialog) {
    EXPECT_FALSE(static_cast<TInsertDialog*>(dialog)->OkButton()->isEnabled());
    auto* list = child<QTreeWidget>(dialog, "ListViewVariables");
    // The server-variable list holds 34 rows.
    ASSERT_EQ(list->topLevelItemCount(), 34);
    // The signal is emitted directly; the fake records the link in shellOpened instead of opening
    // it.
    child<QLabel>(dialog, "lblMoreInformation")->linkActivated("https://example.invalid/x");
    list->setCurrentItem(list->topLevelItem(3));
    EXPECT_TRUE(static_cast<TInsertDialog*>(dialog)->OkButton()->isEnabled());
    // Double-clicking row 3 inserts it and closes the dialog; the expected text shows that row is
    // GATEWAY_INTERFACE.
    emit list->itemDoubleClicked(list->topLevelItem(3), 0);
  });
  fake.registry.Find("MenuItemPHPServerVariablesDialog")->SetVisible(true);  // a hidden item
  ASSERT_TRUE(trigger("MenuItemPHPServerVariablesDialog"));
  EXPECT_EQ(memo->text(), "$_SERVER[\"GATEWAY_INTERFACE\"]");
  EXPECT_EQ(fake.shellOpened, QStringList{"https://example.invalid/x"});

  memo->loadDocumentText("", lbfWindows);
  whenModal([](QDialog* dialog) { clickOk(dialog); });  // no row: closes, inserts nothing
  ASSERT_TRUE(trigger("aChar"));
  EXPECT_EQ(memo->text(), "");
  whenModal([](QDialog* dialog) {
    auto* list = child<QTreeWidget>(dialog, "lvCharacters");
    ASSERT_EQ(list->topLevelItemCount(), 70);
    // Column 2 holds the entity text and column 0 the character itself.
    const QList<QTreeWidgetItem*> rows = list->findItems("&AElig;", Qt::MatchExactly, 2);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->text(0), QString::fromUtf8("Æ"));
    // The row is selected, not made current, and Ok inserts its entity.
    rows.first()->setSelected(true);
    clickOk(dialog);
  });
  ASSERT_TRUE(trigger("aChar"));
  EXPECT_EQ(memo->text(), "&AElig;");
}

// Every description and entity is seen whole, all three columns at once.
TEST_F(InsertDialogsUi, SpecialCharactersShowTheirDescriptionsWhole) {
  std::unique_ptr<TInsertDialog> dialog = make("Tdlg_specialCharacters");
  // Shown so the columns and the viewport get their real widths.
  dialog->show();
  auto* list = child<QTreeWidget>(dialog.get(), "lvCharacters");
  const QFontMetrics metrics(list->font());
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    for (int column : {1, 2}) {
      const QString text = list->topLevelItem(row)->text(column);
      // 8 pixels per column are left for the cell padding.
      EXPECT_LE(metrics.horizontalAdvance(text) + 8, list->columnWidth(column)) << text.toStdString();
    }
  // The header's length is the sum of all section widths, so it must fit within the viewport.
  EXPECT_LE(list->header()->length(), list->viewport()->width()) << "no column runs past the right edge";
  dialog->close();
}

// The page skeleton's controls at their initial values give the default
// page; the picture controls follow their box, the style sheet's full-path
// box is usable. Screenshots of this and the table dialog are written when
// KX_SHOT_DIR names a folder.
TEST_F(InsertDialogsUi, PageSkeletonDialog) {
  TDialogContext context;
  // The same title goes to PageSkeletonText below, so both texts have the same input.
  context.applicationTitle = fake.ApplicationTitle();
  std::unique_ptr<TInsertDialog> dialog = make("Tdlg_htmlstart", context);
  const TDialogFields fields = dialog->Fields();
  EXPECT_EQ(fields.text("cb_documenttype"), "-//W3C//DTD HTML 4.01//EN");
  EXPECT_EQ(fields.text("edt_alink"), "#FF0000");
  EXPECT_EQ(fields.text("edt_server"), "");
  EXPECT_TRUE(resultText(*dialog).startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n\n<html>"));
  // The dialog's result equals PageSkeletonText built from its own Fields and the same title.
  EXPECT_EQ(resultText(*dialog), PageSkeletonText(fields, context.applicationTitle));

  auto* usePicture = child<QCheckBox>(dialog.get(), "chk_backgroundpicture");
  auto* watermark = child<QCheckBox>(dialog.get(), "chk_watermark");
  // The watermark box and the browse button are enabled only while the background-picture box is
  // checked.
  EXPECT_FALSE(watermark->isEnabled());
  EXPECT_FALSE(child<QWidget>(dialog.get(), "edt_backgroundpicture_browse")->isEnabled());
  usePicture->setChecked(true);
  EXPECT_TRUE(watermark->isEnabled());
  watermark->setChecked(true);
  // Unchecking the picture box disables the watermark box but keeps its checked state, and the
  // result still carries bgproperties="fixed".
  usePicture->setChecked(false);
  EXPECT_FALSE(watermark->isEnabled());
  EXPECT_TRUE(resultText(*dialog).contains("<body bgproperties=\"fixed\" bgcolor"));
  EXPECT_FALSE(child<QWidget>(dialog.get(), "edt_rollover")->isEnabled());
  EXPECT_TRUE(child<QWidget>(dialog.get(), "chk_fullpathcss")->isEnabled());

  // Screenshots are taken only when the variable names a non-empty folder.
  if (const QString folder = qEnvironmentVariable("KX_SHOT_DIR"); !folder.isEmpty()) {
    // Selects a tab, shows the dialog, waits 300 ms for painting, grabs the frame from the whole
    // screen with 2 pixels added on each side, then hides it again.
    const auto shoot = [&](TInsertDialog* d, int page, const QString& name) {
      d->Pages()->setCurrentIndex(page);
      d->show();
      QTest::qWait(300);
      QRect frame = d->frameGeometry().adjusted(-2, -2, 2, 2);
      QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
          .save(folder + "/" + name);
      d->hide();
    };
    shoot(dialog.get(), 0, "insert-page-skeleton.png");
    shoot(dialog.get(), 1, "insert-page-skeleton-layout.png");
    std::unique_ptr<TInsertDialog> table = make("Tdlg_table");
    // Stepped rather than set, since only the spin buttons resize the grid: 2 rows and 3 columns.
    child<TSpinEdit>(table.get(), "edt_rows")->stepBy(1);
    child<TSpinEdit>(table.get(), "edt_cols")->stepBy(2);
    auto* grid = child<QTableWidget>(table.get(), "TableGrid");
    grid->setItem(0, 0, new QTableWidgetItem("Name"));
    grid->setItem(0, 1, new QTableWidgetItem("Price"));
    shoot(table.get(), 0, "insert-table.png");
    shoot(table.get(), 1, "insert-table-properties.png");
    // The colour dialog lives on the stack, is not hidden after the grab and is destroyed when
    // this block ends.
    Tdlg_colors colors(nullptr);
    colors.ColorPicker()->SetColor(QColor(255, 128, 0));
    colors.show();
    QTest::qWait(300);
    const QRect frame = colors.frameGeometry().adjusted(-2, -2, 2, 2);
    QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + "/insert-more-colors.png");
  }
}

}  // namespace
