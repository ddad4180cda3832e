#include "app/ui/startpage.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TStartPage::TStartPage(QWidget *parent) : QWidget(parent), m_recent(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("OpstartPanel"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(144, 153, 174));
    setPalette(pal);

    auto *header = new QLabel(QStringLiteral("Getting Started"), this);
    header->setObjectName(QStringLiteral("lbl_header"));
    header->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-size: 18pt; font-weight: bold; padding: 14px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 rgb(54,54,54)); }"));

    auto *recentLabel = new QLabel(QStringLiteral("Recent Files"), this);
    recentLabel->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; padding: 6px 2px; }"));
    m_recent->setObjectName(QStringLiteral("StartRecent"));
    m_recent->setHeaderHidden(true);
    m_recent->setRootIsDecorated(false);
    m_recent->setMaximumWidth(520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 24);
    body->addWidget(recentLabel);
    body->addWidget(m_recent, 1);
    layout->addLayout(body, 1);
}
