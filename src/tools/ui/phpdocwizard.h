#pragma once
// The "phpDocumentor Wizard" dialog and the console view of the Debug
// panel's "phpDocumentor" page.

#include "tools/phpdoc.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TCommandConsole;

class Tdlg_phpdoc : public QDialog {
  Q_OBJECT

public:
  explicit Tdlg_phpdoc(QWidget* parent = nullptr);

  // "Generate": the fields as a request; the dialog closes afterwards.
  std::function<void(const TPhpDocRequest&)> onGenerate;

  TPhpDocRequest Request() const;
  void UpdateGenerateButton();

  QLineEdit* edt_title = nullptr;
  QRadioButton* rb_input_files = nullptr;
  QListWidget* lb_input_files = nullptr;
  QPushButton* btn_input_files = nullptr;
  QPushButton* btn_input_files_delete = nullptr;
  QRadioButton* rb_input_dir = nullptr;
  QLineEdit* edt_input_dir = nullptr;
  QPushButton* btn_input_dir = nullptr;
  QLineEdit* edt_output_dir = nullptr;
  QPushButton* btn_output_dir = nullptr;
  QComboBox* cb_style = nullptr;
  QCheckBox* chk_open_output = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_close = nullptr;

private:
  void rb_input_filesClick();
  void btn_input_filesClick();
  void btn_input_files_deleteClick();
  void ChooseFolder(QLineEdit* edit);
  void btn_okClick();
};

// The console: read-only, fixed-pitch, following the end of the text.
class TPhpDocConsoleView : public QPlainTextEdit {
  Q_OBJECT

public:
  TPhpDocConsoleView(TCommandConsole& console, QWidget* parent = nullptr);

private:
  void ShowText();
  TCommandConsole& m_console;
};
