/*
 * Shows a list of page declarations as tabs along the bottom. Each tab holds an empty holder
 * widget, whose content the page's factory makes the first time the page is needed and which is
 * then kept. m_pages, m_holders and m_contents are parallel lists indexed by tab number. Every tab
 * change goes through ActiveTabChange, which builds the content, updates Back and Forward, calls
 * the page's activated hook and then emits pageChanged.
 */
#include "app/ui/toolpanel.h"

#include "app/ui/dockpanel.h"
#include "platform/commands/commandregistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TToolPanel::TToolPanel(const QList<TToolPageDecl *> &pages, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("ToolboxPageControl"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setIconSize(QSize(16, 16));
    // Pictures only: seven tabs fit the panel's usual width.
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 26px; padding: 3px; }"));
    for (TToolPageDecl *page : m_pages) {
        auto *holder = new QWidget(m_tabs);
        holder->setObjectName(page->id);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        DropFocusWhenHidden(holder);
        m_holders.append(holder);
        m_contents.append(nullptr);
        // Signals stay blocked while tabs are added, so adding the first tab reports no change.
        // The first page is built explicitly at the end of the constructor instead.
        const QSignalBlocker quiet(m_tabs);
        // Without an icon, the hint becomes the tab's text. With an icon, the tab shows only the
        // picture and the hint appears as its tooltip.
        const int tab = page->icon.isNull() ? m_tabs->addTab(holder, page->hint) : m_tabs->addTab(holder, page->icon, QString());
        m_tabs->setTabToolTip(tab, page->hint);
    }

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("btn_toolpanel_back"));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAutoRaise(true);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("btn_toolpanel_forward"));
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_forward->setToolTip(QStringLiteral("Forward"));
    m_forward->setAutoRaise(true);
    auto *corner = new QWidget(this);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->setSpacing(0);
    cornerLayout->addWidget(m_back);
    cornerLayout->addWidget(m_forward);
    m_tabs->setCornerWidget(corner, Qt::BottomRightCorner);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // Back and Forward move one tab at a time and stop at either end.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (ActivePage() > 0)
            SelectPage(ActivePage() - 1);
    });
    connect(m_forward, &QToolButton::clicked, this, [this] {
        if (ActivePage() < PageCount() - 1)
            SelectPage(ActivePage() + 1);
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, &TToolPanel::ActiveTabChange);
    // The connection was made after the tabs were added, so the first current page is built here.
    // With no pages, nothing is built.
    if (!m_pages.isEmpty())
        ActiveTabChange(m_tabs->currentIndex());
}

int TToolPanel::PageCount() const
{
    return m_tabs->count();
}

int TToolPanel::ActivePage() const
{
    return m_tabs->currentIndex();
}

QString TToolPanel::ActivePageId() const
{
    const int index = ActivePage();
    return index >= 0 && index < m_pages.size() ? m_pages[index]->id : QString();
}

bool TToolPanel::SelectPage(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    m_tabs->setCurrentIndex(index);
    return true;
}

bool TToolPanel::SelectPage(const QString &id)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->id == id)
            return SelectPage(i);
    }
    return false;
}

QWidget *TToolPanel::PageContent(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    if (!m_contents[index]) {
        // The factory gets the holder as parent. A missing factory or a null result shows a
        // disabled note instead. That note is kept like real content, so the factory is not asked
        // again.
        QWidget *content = m_pages[index]->factory ? m_pages[index]->factory(m_holders[index]) : nullptr;
        if (!content) {
            auto *note = new QLabel(QStringLiteral("Not available in this version."), m_holders[index]);
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            note->setEnabled(false);
            content = note;
        }
        m_holders[index]->layout()->addWidget(content);
        // A widget added to an already visible holder stays hidden until it is shown.
        content->show();
        m_contents[index] = content;
    }
    return m_contents[index];
}

void TToolPanel::ActiveTabChange(int index)
{
    // The order matters: the content is built first so the activated hook and the pageChanged
    // listeners find it.
    PageContent(index);
    UpdateBackForward();
    if (index >= 0 && index < m_pages.size() && m_pages[index]->activated)
        m_pages[index]->activated();
    emit pageChanged(index);
}

void TToolPanel::UpdateBackForward()
{
    // For example, with five pages, page 0 disables Back and page 4 disables Forward. With a
    // single page both are disabled.
    m_back->setEnabled(ActivePage() != 0);
    m_forward->setEnabled(ActivePage() != PageCount() - 1);
}

void TToolPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The comparison is at most kNarrowWidth, so a width of 200 pixels shows the buttons and 201
    // hides them.
    const bool narrow = event->size().width() <= kNarrowWidth;
    m_back->setVisible(narrow);
    m_forward->setVisible(narrow);
}
