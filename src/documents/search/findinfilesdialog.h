#pragma once
// "Search in Files": the text, folder, mask and options of a Find in Files
// run, which it starts on a worker thread and follows in its status label.

#include "documents/search/findinfiles.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class Tdlg_find_in_files : public QDialog {
  Q_OBJECT

public:
  explicit Tdlg_find_in_files(QWidget* parent = nullptr);
  ~Tdlg_find_in_files() override;

  QString searchText() const;
  void setSearchText(const QString& text);
  QStringList searchHistory() const;
  void setSearchHistory(const QStringList& history);
  void setAutoComplete(bool on);
  QString folder() const;
  void setFolder(const QString& folder);
  QString fileMask() const;
  void setFileMask(const QString& mask);
  bool recursive() const;
  void setRecursive(bool on);
  bool caseSensitive() const;
  bool wholeWords() const;
  void setWholeWords(bool on);
  // The project button shows only while a project is loaded.
  void setProjectFolder(const QString& folder);
  // How the files are decoded.
  void setCodecOptions(const TCodecOptions& codec) { m_codec = codec; }
  // Tests replace the reading of files.
  void setFileReader(std::function<TIoResult<QByteArray>(const QString&)> reader) { m_reader = std::move(reader); }

  QString statusText() const;
  bool isSearching() const;
  QPushButton* searchButton() const { return btnSearch; }
  QPushButton* closeButton() const { return btnCancel; }

  void done(int result) override;

signals:
  // The list is to be emptied and shown: a search starts.
  void searchStarted();
  void hitsFound(const QString& path, const QList<TFileHit>& hits);
  void searchFinished(const TFindInFilesSummary& summary);

private:
  void startSearch();
  void finishSearch(const TFindInFilesSummary& summary);
  void updateButtons();

  QComboBox* cbSearchText = nullptr;
  QLineEdit* cbDir = nullptr;
  QToolButton* Button6 = nullptr;
  QToolButton* btnGetProjectDir = nullptr;
  QLineEdit* edtFileMask = nullptr;
  QCheckBox* chk_Recursive = nullptr;
  QCheckBox* cbSearchCaseSensitive = nullptr;
  QCheckBox* cbSearchWholeWords = nullptr;
  QLabel* lbl_info = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnCancel = nullptr;

  TFindInFilesJob* m_job = nullptr;
  QString m_projectFolder;
  TCodecOptions m_codec;
  std::function<TIoResult<QByteArray>(const QString&)> m_reader;
  bool m_busyCursor = false;
};
