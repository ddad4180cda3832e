#pragma once
// The "Application Manager" dialog over "applications.xml" and its
// "Application Properties" dialog.

#include "tools/applications.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace kx {
class XmlListFile;
}

class Tdlg_application_edit : public QDialog {
  Q_OBJECT

public:
  explicit Tdlg_application_edit(QWidget* parent = nullptr);

  TApplicationEntry Entry() const;
  void SetEntry(const TApplicationEntry& entry);

  QLineEdit* edt_name = nullptr;
  QLineEdit* edt_application = nullptr;
  QPushButton* btn_browse_documentation = nullptr;
  QComboBox* cb_parameters = nullptr;
};

class Tdlg_application : public QDialog {
  Q_OBJECT

public:
  // `activeFile`: the active document's file, empty when none.
  Tdlg_application(const QString& listFile, const QString& activeFile, QWidget* parent = nullptr);
  ~Tdlg_application() override;

  QList<TApplicationEntry> Entries() const;
  // "Run": what was started, for the caller to report a failure.
  std::function<void(const QString& program, const QStringList& arguments)> onRun;
  // A list that could not be written.
  std::function<void(const QString& error)> onSaveFailed;
  // Why the list file could not be read; empty when it was (or is missing).
  QString LoadError() const { return m_loadError; }

  void btn_addClick();
  void btn_editClick();
  void btn_removeClick();
  void btnOkClick();

  QTreeWidget* ListViewApplication = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btn_add = nullptr;
  QPushButton* btn_edit = nullptr;
  QPushButton* btn_remove = nullptr;
  QPushButton* btn_close = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ListViewApplicationChange();
  void AddRow(const TApplicationEntry& entry);
  void SaveList(bool userChange);

  std::unique_ptr<kx::XmlListFile> m_file;
  QString m_activeFile;
  bool m_changed = false;
  QString m_loadError;
};
