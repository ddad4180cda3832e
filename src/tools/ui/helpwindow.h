#pragma once
// The window a compiled help file opens in (the PHP manual's outside
// display, and the HTML, CSS, PEAR and SQL help files): the contents tree
// and the index the file holds beside its pages, with Back and Forward.

#include "tools/phpmanual.h"

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class TWebView;

class THelpWindow : public QWidget {
  Q_OBJECT

public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows a book of the help scheme: its contents and index, then the page.
  void ShowBook(const QString& book, const QUrl& page);
  void Navigate(const QUrl& url);
  QString Book() const { return m_book; }

  TWebView* Browser() const { return m_browser; }
  QUrl Url() const;
  bool IsLoading() const;
  QTreeWidget* ContentsTree() const { return m_contents; }
  QListWidget* IndexList() const { return m_index; }
  QLineEdit* IndexFilter() const { return m_filter; }
  QTabWidget* Panes() const { return m_panes; }

  // Opens the topic of a contents entry or an index entry.
  void OpenTopic(const QString& local);

private:
  void FillContents(const QList<THelpTopic>& topics);
  void FillIndex(const QList<THelpTopic>& topics);
  void FilterIndex(const QString& text);

  QString m_book;
  QString m_bookPath;  // the file the contents and index were read from
  QTabWidget* m_panes = nullptr;
  QTreeWidget* m_contents = nullptr;
  QLineEdit* m_filter = nullptr;
  QListWidget* m_index = nullptr;
  TWebView* m_browser = nullptr;
};
