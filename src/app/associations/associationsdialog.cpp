/*
 * Builds the file-association dialog from the extension table, with one check box per extension,
 * each starting checked when TFileAssociations reports that extension as associated. When Apply is
 * pressed, the states of all boxes go to TFileAssociations::Apply. Extensions that are alone in
 * their MIME type fill a three-column grid. Extensions that share a type get a row of their own,
 * and the boxes in that row are linked so that ticking one ticks them all. A failed apply is
 * reported through the replaceable ShowError hook and leaves the dialog open; success accepts it.
 */
#include "app/associations/associationsdialog.h"

#include "platform/widgets/messagebox.h"
#include "platform/commands/commandregistry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFileAssociation::TfrmFileAssociation(TFileAssociations associations, QWidget *parent)
    : QDialog(parent), m_associations(std::move(associations))
{
    setObjectName(QStringLiteral("frmFileAssociation"));
    setWindowTitle(QStringLiteral("File Associations"));
    // The desktop opens files by type, not by extension: extensions of one
    // type can only be associated together, so their boxes share a row and
    // move together.
    QStringList types;
    // The types list keeps the order in which types are first seen, so rows follow the table
    // order; the hash alone would lose that order.
    QHash<QString, QList<QCheckBox *>> byType;
    for (const TAssociationExtension &entry : kAssociationExtensions) {
        const QString extension = QLatin1String(entry.extension);
        auto *box = new QCheckBox(extension, this);
        box->setObjectName(QLatin1String(entry.control));
        box->setChecked(m_associations.IsAssociated(extension));
        m_boxes.insert(extension, box);
        const QString type = m_associations.MimeTypeOf(extension);
        if (!byType.contains(type))
            types << type;
        byType[type] << box;
    }
    auto *grid = new QGridLayout;
    auto *shared = new QVBoxLayout;
    int single = 0;
    for (const QString &type : std::as_const(types)) {
        const QList<QCheckBox *> boxes = byType.value(type);
        if (boxes.size() == 1) {
            // Boxes of single-extension types go into the grid left to right, so the fifth such
            // box (single = 4) lands in row 1, column 1.
            grid->addWidget(boxes.first(), single / 3, single % 3);
            ++single;
            continue;
        }
        auto *row = new QHBoxLayout;
        for (QCheckBox *box : boxes) {
            row->addWidget(box);
            // The lambda holds its own copy of the group's list, so the list outlives this loop.
            connect(box, &QCheckBox::toggled, this, [boxes](bool on) {
                for (QCheckBox *other : boxes)
                    other->setChecked(on);  // no signal once all agree
            });
        }
        row->addStretch(1);
        shared->addLayout(row);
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
    // The label is added only when at least one type is shared by several extensions, that is,
    // when a linked row exists.
    if (!shared->isEmpty()) {
        auto *why = new QLabel(QStringLiteral("The extensions of each row below are one file type on this desktop; "
                                              "they are associated together."),
                               this);
        why->setObjectName(QStringLiteral("lblSharedTypes"));
        why->setWordWrap(true);
        layout->addSpacing(6);
        layout->addWidget(why);
    }
    layout->addLayout(shared);
    layout->addWidget(buttons);
}

std::function<void(QWidget *, const QString &)> &TfrmFileAssociation::ShowError()
{
    // This is a function-local static, so a replacement assigned by a caller stays in effect for
    // every later dialog in the process.
    static std::function<void(QWidget *, const QString &)> show = [](QWidget *parent, const QString &text) {
        PlainMessageBox(parent, QMessageBox::Critical, text);
    };
    return show;
}

QStringList TfrmFileAssociation::btnApplyClick()
{
    QHash<QString, bool> chosen;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        chosen.insert(it.key(), it.value()->isChecked());
    // Every extension in m_boxes is passed, checked or not, so Apply can withdraw the ones left
    // unchecked.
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
        // Each run constructs a new TFileAssociations, which reads the user's folders and files
        // again, so the boxes show the current state.
        TfrmFileAssociation dialog(TFileAssociations(), parent);
        dialog.exec();
    });
}
