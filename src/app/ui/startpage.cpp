/*
 * Builds the Getting Started page: a gradient header over a two-by-two grid of boxes for new
 * files, recent files, projects and templates. The constructor makes the boxes and the
 * recent-files list but ties nothing to commands. Connect must then be called once with the
 * registry. It fills three boxes from registry slots and routes double-click, Enter, the Open
 * button and a context menu to registry commands by id. The registry is captured by reference, so
 * it has to outlive the page.
 */
#include "app/ui/startpage.h"

#include "app/ui/treeroutines.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Enter in the recent-files list opens the selected entries.
class TEnterFilter : public QObject
{
public:
    TEnterFilter(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Return and Enter are consumed by returning true, so the list does not also act on them.
        // Every other event goes to the default handling.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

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

    m_recent->setObjectName(QStringLiteral("StartRecent"));
    m_recent->setHeaderHidden(true);
    m_recent->setRootIsDecorated(false);
    m_recent->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_recent->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(24, 12, 24, 24);
    grid->setSpacing(16);
    // Section hands each new box back through the reference. Only the recent box gets more content
    // here, and the other three are filled by FillSlot in Connect.
    QVBoxLayout *newFile = Section(QStringLiteral("New File"), m_newFileBox);
    QVBoxLayout *projects = Section(QStringLiteral("Projects"), m_projectsBox);
    QVBoxLayout *recent = Section(QStringLiteral("Open Existing File(s)"), m_recentBox);
    QVBoxLayout *templates = Section(QStringLiteral("Templates"), m_templatesBox);
    Q_UNUSED(newFile);
    Q_UNUSED(projects);
    Q_UNUSED(templates);
    auto *recentLabel = new QLabel(QStringLiteral("   Recent Files"), m_recentBox);
    auto *open = new QPushButton(QStringLiteral("  Open..."), m_recentBox);
    open->setObjectName(QStringLiteral("Button4"));
    auto *row = new QHBoxLayout;
    row->addWidget(recentLabel, 1);
    row->addWidget(open);
    recent->addLayout(row);
    recent->addWidget(m_recent, 1);
    grid->addWidget(m_newFileBox, 0, 0);
    grid->addWidget(m_recentBox, 0, 1);
    grid->addWidget(m_projectsBox, 1, 0);
    grid->addWidget(m_templatesBox, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addLayout(grid, 1);

    // The selected recent file stands out.
    connect(m_recent, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *) {
        // The previous node is un-bolded only while it is still a row of the list, so a row that
        // was removed is not touched. A null current item is ignored by SetTreeNodeBold.
        if (m_boldNode && m_recent->indexOfTopLevelItem(m_boldNode) >= 0)
            SetTreeNodeBold(m_boldNode, false);
        SetTreeNodeBold(current, true);
        m_boldNode = current;
    });
}

// Creates the box into `box` and returns its QVBoxLayout with the bold caption already added.
// FillSlot relies on the box's layout being this QVBoxLayout.
QVBoxLayout *TStartPage::Section(const QString &title, QWidget *&box)
{
    box = new QWidget(this);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, QColor(235, 237, 242));
    box->setPalette(pal);
    auto *layout = new QVBoxLayout(box);
    auto *caption = new QLabel(title, box);
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    caption->setFont(font);
    layout->addWidget(caption);
    return layout;
}

void TStartPage::FillSlot(TCommandRegistry &registry, const QString &slot, QWidget *box)
{
    QWidget *content = registry.BuildSlot(slot, box);
    // When BuildSlot returns null, a disabled note takes its place, so the box never stays empty
    // below its caption.
    if (!content) {
        auto *note = new QLabel(QStringLiteral("Not available in this version."), box);
        note->setEnabled(false);
        content = note;
    }
    // The cast holds only for boxes made by Section. The content takes all spare height below the
    // caption.
    static_cast<QVBoxLayout *>(box->layout())->addWidget(content, 1);
}

void TStartPage::Connect(TCommandRegistry &registry)
{
    FillSlot(registry, QStringLiteral("StartNewDocumentTree"), m_newFileBox);
    FillSlot(registry, QStringLiteral("StartProjects"), m_projectsBox);
    FillSlot(registry, QStringLiteral("StartTemplates"), m_templatesBox);

    // One action serves double-click, Enter and the popup's Open, and each of them runs
    // actOpenRecent.
    auto openRecent = [&registry] { registry.Trigger(QStringLiteral("actOpenRecent")); };
    connect(m_recent, &QTreeWidget::itemDoubleClicked, this, openRecent);
    // The filter is parented to the list and is deleted with it.
    m_recent->installEventFilter(new TEnterFilter(m_recent, openRecent));
    // The Open button is found by the object name the constructor gave it.
    connect(findChild<QPushButton *>(QStringLiteral("Button4")), &QPushButton::clicked, this,
            [&registry] { registry.Trigger(QStringLiteral("aOpen")); });

    // Its own items, running the commands of the File menu.
    m_recentPopup = new QMenu(this);
    m_recentPopup->setObjectName(QStringLiteral("popup_recentfiles"));
    QAction *open = m_recentPopup->addAction(QStringLiteral("&Open..."), this, openRecent);
    QAction *clear = m_recentPopup->addAction(QStringLiteral("Clear recent files"), this, [&registry] {
        registry.Trigger(QStringLiteral("MenuItemFileReopenClearList"));
    });
    QAction *obsolete = m_recentPopup->addAction(QStringLiteral("Remove Obsolete"), this, [&registry] {
        registry.Trigger(QStringLiteral("MenuItemFileReopenRemoveObsolete"));
    });
    // Remove Obsolete is created but kept hidden.
    obsolete->setVisible(false);
    // Enabled states are worked out each time the menu opens. Open needs a current row and an
    // actOpenRecent command with a handler. Clear follows its command's enabled state. A command
    // the registry cannot find disables its item.
    connect(m_recentPopup, &QMenu::aboutToShow, this, [this, open, clear, &registry] {
        const TCommand *command = registry.Find(QStringLiteral("actOpenRecent"));
        open->setEnabled(m_recent->currentItem() && command && command->HasHandler());
        const TCommand *clearCommand = registry.Find(QStringLiteral("MenuItemFileReopenClearList"));
        clear->setEnabled(clearCommand && clearCommand->IsEnabled());
    });
    // The requested position is in viewport coordinates, so the viewport maps it to the screen.
    connect(m_recent, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_recentPopup->popup(m_recent->viewport()->mapToGlobal(pos)); });
}
