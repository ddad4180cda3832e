#include "app/layouts/customizer.h"

#include "app/layouts/desktop.h"
#include "platform/commands/commandregistry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString PlainCaption(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

} // namespace

Tdlg_customizer::Tdlg_customizer(TDesktop &desktop, const QList<QToolBar *> &toolbars, QWidget *parent)
    : QDialog(parent),
      m_desktop(desktop),
      m_commands(new QTreeWidget(this)),
      m_toolbarList(new QListWidget(this)),
      m_key(new QKeySequenceEdit(this)),
      m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("SpTBXCustomizer1"));
    setWindowTitle(QStringLiteral("Customize"));
    auto *tabs = new QTabWidget(this);

    // Toolbars: checked ones are shown.
    for (QToolBar *toolbar : toolbars) {
        auto *item = new QListWidgetItem(toolbar->windowTitle(), m_toolbarList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(toolbar->isVisibleTo(parentWidget()) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(toolbar)));
    }
    connect(m_toolbarList, &QListWidget::itemChanged, this, [](QListWidgetItem *item) {
        if (auto *toolbar = qobject_cast<QToolBar *>(item->data(Qt::UserRole).value<QObject *>()))
            toolbar->setVisible(item->checkState() == Qt::Checked);
    });
    tabs->addTab(m_toolbarList, QStringLiteral("Toolbars"));

    // Keys.
    auto *keys = new QWidget(this);
    auto *keysLayout = new QVBoxLayout(keys);
    m_commands->setObjectName(QStringLiteral("ShortcutList"));
    m_commands->setColumnCount(2);
    m_commands->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    m_commands->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    keysLayout->addWidget(m_commands, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Shortcut:"), keys));
    row->addWidget(m_key, 1);
    auto *assign = new QPushButton(QStringLiteral("Assign"), keys);
    auto *remove = new QPushButton(QStringLiteral("Remove"), keys);
    auto *reset = new QPushButton(QStringLiteral("Default"), keys);
    row->addWidget(assign);
    row->addWidget(remove);
    row->addWidget(reset);
    keysLayout->addLayout(row);
    m_message->setWordWrap(true);
    keysLayout->addWidget(m_message);
    tabs->addTab(keys, QStringLiteral("Keyboard"));
    connect(assign, &QPushButton::clicked, this, [this] { AssignToSelected(m_key->keySequence()); });
    connect(remove, &QPushButton::clicked, this, [this] { AssignToSelected(QKeySequence()); });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = SelectedCommand())
            AssignToSelected(item->data(1, Qt::UserRole).value<QKeySequence>());
    });
    connect(m_commands, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    resize(560, 520);
    Fill();
}

void Tdlg_customizer::Fill()
{
    m_commands->clear();
    QMap<QString, QTreeWidgetItem *> categories;
    for (TCommand *command : m_desktop.CustomizableCommands()) {
        const QString category = command->Category().isEmpty() ? QStringLiteral("(none)") : command->Category();
        QTreeWidgetItem *&parent = categories[category];
        if (!parent) {
            parent = new QTreeWidgetItem(m_commands, {category});
            parent->setFlags(Qt::ItemIsEnabled);
        }
        auto *item = new QTreeWidgetItem(parent, {PlainCaption(command->Caption()),
                                                  command->Shortcut().toString(QKeySequence::NativeText)});
        item->setData(0, Qt::UserRole, command->Id());
        item->setData(1, Qt::UserRole, command->DefaultShortcut());
    }
    m_commands->expandAll();
}

QTreeWidgetItem *Tdlg_customizer::SelectedCommand() const
{
    QTreeWidgetItem *item = m_commands->currentItem();
    return item && item->data(0, Qt::UserRole).isValid() ? item : nullptr;
}

void Tdlg_customizer::SelectionChanged()
{
    QTreeWidgetItem *item = SelectedCommand();
    m_key->setKeySequence(item ? QKeySequence::fromString(item->text(1), QKeySequence::NativeText) : QKeySequence());
    m_message->clear();
}

bool Tdlg_customizer::AssignToSelected(const QKeySequence &key)
{
    QTreeWidgetItem *item = SelectedCommand();
    if (!item)
        return false;
    const QString id = item->data(0, Qt::UserRole).toString();
    const QString owner = m_desktop.AssignShortcut(id, key);
    if (!owner.isEmpty()) {
        QString caption = owner;
        for (TCommand *command : m_desktop.CustomizableCommands()) {
            if (command->Id() == owner)
                caption = PlainCaption(command->Caption());
        }
        m_message->setText(QStringLiteral("The shortcut %1 is already assigned to \"%2\".")
                               .arg(key.toString(QKeySequence::NativeText), caption));
        return false;
    }
    item->setText(1, key.toString(QKeySequence::NativeText));
    m_message->setText(QString());
    return true;
}

QString Tdlg_customizer::LastMessage() const
{
    return m_message->text();
}
