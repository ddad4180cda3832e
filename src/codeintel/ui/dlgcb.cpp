/*
 * Builds the beautifier settings dialog from the table that TCodeBeautifierData::Settings()
 * returns, with one check box or spin box per setting, placed in a group box per setting group.
 * FControls pairs each table entry with its widget, so SetData, Data and Control all work by
 * walking that list. The four buttons end the dialog: "Current File" and "All Files" set
 * FBeautifyAll and then accept, and Close rejects. "Default..." goes through the replaceable Ask
 * callback before it refills the controls from a default-constructed TCodeBeautifierData.
 */
#include "codeintel/ui/dlgcb.h"
#include "platform/widgets/messagebox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Default answer is No, so dismissing the box or pressing Enter counts as false; only an explicit
// Yes returns true.
bool AskYesNo(QWidget *parent, const QString &question)
{
    return PlainMessageBox(parent, QMessageBox::Warning, question,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace

// Ask starts as the real message box; a caller may swap it before "Default..." is pressed.
Tdlg_cb::Tdlg_cb(QWidget *parent) : QDialog(parent), Ask(AskYesNo)
{
    setObjectName(QStringLiteral("dlg_cb"));
    setWindowTitle(QStringLiteral("PHP Code Beautifier"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Groups in the order of the settings table; the space options in two
    // columns, the other groups in one.
    std::vector<std::pair<const char *, QGroupBox *>> groups;
    // Finds or creates the group box for a title by comparing string contents, not pointers. The
    // groups vector keeps the order of first appearance, which later sets the order of boxes in
    // each column. Each new box gets its grid layout by passing the box to the layout's
    // constructor.
    auto groupOf = [&](const char *title) {
        for (auto &[name, box] : groups)
            if (std::strcmp(name, title) == 0)
                return box;
        auto *box = new QGroupBox(QString::fromLatin1(title), this);
        new QGridLayout(box);
        groups.emplace_back(title, box);
        return box;
    };
    for (const TCodeBeautifierSetting &s : TCodeBeautifierData::Settings()) {
        QGroupBox *box = groupOf(s.Group);
        auto *grid = static_cast<QGridLayout *>(box->layout());
        const bool twoColumns = std::strcmp(s.Group, " Space: ") == 0;
        // Counts how many controls of this group exist before the current one is added. In the
        // two-column " Space: " group this count places controls left-right then down: 0 goes to
        // row 0 column 0, 1 to row 0 column 2, 2 to row 1 column 0. The column is doubled because
        // each spin box uses a label column and a spin column.
        const int index = int(std::count_if(FControls.begin(), FControls.end(), [&](const TControl &c) {
            return std::strcmp(c.Setting->Group, s.Group) == 0;
        }));
        const int row = twoColumns ? index / 2 : grid->rowCount();
        const int column = twoColumns ? (index % 2) * 2 : 0;
        QWidget *widget = nullptr;
        // The check box spans two columns so it lines up with the label and spin pairs in the same
        // grid.
        if (s.Type == TCodeBeautifierSetting::Check) {
            widget = new QCheckBox(QString::fromLatin1(s.Caption), box);
            grid->addWidget(widget, row, column, 1, 2);
        } else {
            auto *spin = new QSpinBox(box);
            spin->setRange(s.Minimum, s.Maximum);
            auto *label = new QLabel(QString::fromLatin1(s.Caption), box);
            label->setBuddy(spin);
            grid->addWidget(label, row, column);
            grid->addWidget(spin, row, column + 1);
            // This one setting gets a trailing text label in a third column.
            if (std::strcmp(s.Control, "cb_ud_WordwrapAfter") == 0)
                grid->addWidget(new QLabel(QStringLiteral("to wordwrap length"), box), row, column + 2);
            widget = spin;
        }
        widget->setObjectName(QString::fromLatin1(s.Control));
        // Keeps the address of the table entry, so the entries of Settings() must outlive the
        // dialog.
        FControls.push_back({&s, widget});
        if (std::strcmp(s.Control, "cb_ud_NewLineAfterPhpStart") == 0) {
            auto *note = new QLabel(QStringLiteral("* -1 = leave as is"), box);
            grid->addWidget(note, grid->rowCount(), 0, 1, 2);
        }
    }

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    // " Space: ", " Lowercase: " and " WordWrap: " go to the right column and every other group
    // goes to the left, each column in order of first appearance.
    for (auto &[name, box] : groups) {
        const bool rightSide = std::strcmp(name, " Space: ") == 0 || std::strcmp(name, " Lowercase: ") == 0 ||
                               std::strcmp(name, " WordWrap: ") == 0;
        (rightSide ? right : left)->addWidget(box);
    }
    // Stretches at the bottom keep the groups packed at the top when the columns differ in height.
    left->addStretch();
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);

    FCurrent = new QPushButton(QStringLiteral("Current File"), this);
    FAll = new QPushButton(QStringLiteral("All Files"), this);
    FClose = new QPushButton(QStringLiteral("Close"), this);
    FDefault = new QPushButton(QStringLiteral("Default..."), this);
    // Enter presses "Current File".
    FCurrent->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FDefault);
    buttons->addStretch();
    buttons->addWidget(FCurrent);
    buttons->addWidget(FAll);
    buttons->addWidget(FClose);
    // FBeautifyAll is set before accept, so a caller that reads BeautifyAll after exec() sees
    // which button closed the dialog. Close leaves the flag as it was.
    connect(FCurrent, &QPushButton::clicked, this, [this] {
        FBeautifyAll = false;
        accept();
    });
    connect(FAll, &QPushButton::clicked, this, [this] {
        FBeautifyAll = true;
        accept();
    });
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FDefault, &QPushButton::clicked, this, &Tdlg_cb::Default);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Fills every control with defaults so the size is computed with real values; a caller's
    // SetData then overwrites them.
    SetData(TCodeBeautifierData{});
    adjustSize();
    // Centres the dialog on the primary screen; if there is no screen, the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Any nonzero value checks a check box. A spin box clamps the value to the Minimum..Maximum range
// set at construction.
void Tdlg_cb::SetData(const TCodeBeautifierData &data)
{
    for (const TControl &c : FControls) {
        const int value = data.Value(*c.Setting);
        if (auto *check = qobject_cast<QCheckBox *>(c.Widget))
            check->setChecked(value != 0);
        else if (auto *spin = qobject_cast<QSpinBox *>(c.Widget))
            spin->setValue(value);
    }
}

// Starts from default data, and each control then writes back its own setting: 1 or 0 for a check
// box, the current number for a spin box.
TCodeBeautifierData Tdlg_cb::Data() const
{
    TCodeBeautifierData data;
    for (const TControl &c : FControls) {
        if (auto *check = qobject_cast<QCheckBox *>(c.Widget))
            data.SetValue(*c.Setting, check->isChecked() ? 1 : 0);
        else if (auto *spin = qobject_cast<QSpinBox *>(c.Widget))
            data.SetValue(*c.Setting, spin->value());
    }
    return data;
}

// Linear search on the setting's Control name, which is also the widget's object name; returns
// nullptr for an unknown name.
QWidget *Tdlg_cb::Control(const char *name) const
{
    for (const TControl &c : FControls)
        if (std::strcmp(c.Setting->Control, name) == 0)
            return c.Widget;
    return nullptr;
}

// With no Ask callback nothing is reset. A Yes resets only the controls; FBeautifyAll and the
// dialog's open state do not change.
void Tdlg_cb::Default()
{
    if (Ask && Ask(this, QStringLiteral("You are about to reset the settings in the PHP Code Beautifier, do you wish "
                                        "to continue?")))
        SetData(TCodeBeautifierData{});
}
