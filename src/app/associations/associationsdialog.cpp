#include "app/associations/associationsdialog.h"

#include "platform/commands/commandregistry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFileAssociation::TfrmFileAssociation(TFileAssociations associations, QWidget *parent)
    : QDialog(parent), m_associations(std::move(associations))
{
    setObjectName(QStringLiteral("frmFileAssociation"));
    setWindowTitle(QStringLiteral("File Associations"));
    auto *grid = new QGridLayout;
    int index = 0;
    for (const TAssociationExtension &entry : kAssociationExtensions) {
        const QString extension = QLatin1String(entry.extension);
        auto *box = new QCheckBox(extension, this);
        box->setObjectName(QLatin1String(entry.control));
        box->setChecked(m_associations.IsAssociated(extension));
        m_boxes.insert(extension, box);
        grid->addWidget(box, index / 3, index % 3);
        ++index;
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("btnApply"));
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(apply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

std::function<void(QWidget *, const QString &)> &TfrmFileAssociation::ShowError()
{
    static std::function<void(QWidget *, const QString &)> show = [](QWidget *parent, const QString &text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("File Associations"), text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return show;
}

QStringList TfrmFileAssociation::btnApplyClick()
{
    QHash<QString, bool> chosen;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        chosen.insert(it.key(), it.value()->isChecked());
    const QStringList errors = m_associations.Apply(chosen);
    if (!errors.isEmpty()) {
        // Said, not passed over: the dialog stays for another try.
        ShowError()(this, QStringLiteral("The file associations could not all be written:\n\n") +
                              errors.join(QLatin1Char('\n')));
        return errors;
    }
    accept();
    return errors;
}

void BindFileAssociations(TCommandRegistry &registry, QWidget *parent)
{
    registry.Command(QStringLiteral("MenuItemToolsFileAssociations")).SetHandler([parent] {
        TfrmFileAssociation dialog(TFileAssociations(), parent);
        dialog.exec();
    });
}
