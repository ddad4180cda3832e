#pragma once
// The "Getting Started" page that fills the client area while no document
// is open.

#include <QWidget>

class QTreeWidget;

class TStartPage : public QWidget
{
    Q_OBJECT
public:
    explicit TStartPage(QWidget *parent = nullptr);

    QTreeWidget *StartRecent() const { return m_recent; }

private:
    QTreeWidget *m_recent;
};
