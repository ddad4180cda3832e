/*
 * Keeps nine permission check boxes and a text field of permission digits in step with each other.
 * Clicking a box rewrites the digits from Bits(). Editing the field sets the boxes through
 * SetBits, but only when ParsePermissionDigits accepts the text. Bits set before the dialog opens
 * reach the field when it is shown.
 */
#include "ftp/ui/ftppermissions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPermissionDialog::TPermissionDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change Permissions"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    // These are parallel arrays indexed by group and by right; the names build object names such
    // as "chk_owner_read".
    static const char *const kGroups[3] = {"Owner permissions ", "Group permissions ", "Public permissions "};
    static const char *const kNames[3] = {"owner", "group", "public"};
    static const char *const kRights[3] = {"Read", "Write", "Execute"};
    static const char *const kRightNames[3] = {"read", "write", "execute"};
    for (int group = 0; group < 3; ++group) {
        auto *box = new QGroupBox(QString::fromLatin1(kGroups[group]), this);
        auto *inner = new QVBoxLayout(box);
        for (int right = 0; right < 3; ++right) {
            auto *check = new QCheckBox(QString::fromLatin1(kRights[right]), box);
            check->setObjectName(QStringLiteral("chk_%1_%2").arg(QLatin1String(kNames[group]), QLatin1String(kRightNames[right])));
            inner->addWidget(check);
            // Index group*3+right gives the order that SetBits and Bits use. For example, group
            // write is 1*3+1 = 4.
            boxes[group * 3 + right] = check;
            connect(check, &QCheckBox::clicked, this, [this] {
                if (!m_updating)
                    WriteDigits();
            });
        }
        groups->addWidget(box);
    }
    layout->addLayout(groups);
    auto *row = new QHBoxLayout;
    ePerm = new QLineEdit(this);
    ePerm->setObjectName(QStringLiteral("ePerm"));
    ePerm->setMaxLength(5);
    row->addWidget(ePerm);
    row->addStretch();
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This fires on every keystroke. DigitsEdited ignores text that does not parse, so half-typed
    // digits leave the boxes as they were.
    connect(ePerm, &QLineEdit::textChanged, this, &TPermissionDialog::DigitsEdited);
}

void TPermissionDialog::SetBits(const TPermissionBits &bits)
{
    for (int i = 0; i < 9; ++i)
        boxes[i]->setChecked(bits[i]);
}

TPermissionBits TPermissionDialog::Bits() const
{
    TPermissionBits bits{};
    for (int i = 0; i < 9; ++i)
        bits[i] = boxes[i]->isChecked();
    return bits;
}

void TPermissionDialog::showEvent(QShowEvent *event)
{
    // SetBits does not write the digits itself, so boxes set before showing reach the field here.
    if (!m_updating)
        WriteDigits();
    QDialog::showEvent(event);
}

void TPermissionDialog::WriteDigits()
{
    // Without the blocker, setText would emit textChanged and DigitsEdited would parse the text it
    // had just written.
    const QSignalBlocker blocker(ePerm);
    ePerm->setText(PermissionDigits(Bits()));
}

void TPermissionDialog::DigitsEdited(const QString &text)
{
    const std::optional<TPermissionBits> bits = ParsePermissionDigits(text);
    if (!bits)
        return;
    // While the boxes follow the typed digits, the flag keeps the click handler and showEvent from
    // rewriting the field being typed in.
    m_updating = true;
    SetBits(*bits);
    m_updating = false;
}
