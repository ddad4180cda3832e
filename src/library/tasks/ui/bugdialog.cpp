/*
 * Builds the "Bug Item" dialog: a coloured header above a four-column grid that pairs labels with
 * fields in a left and a right half, with Ok and Cancel below. SetRow copies a bug row, a string
 * list indexed by the Bug field constants, into the controls. Row reads them back into a list of
 * kBugFieldCount strings, so both must use the same constants. The "..." button runs BrowseFile
 * through the replaceable ChooseFile, and TUpDown steps the progress number in its buddy text box.
 */
#include "library/tasks/ui/bugdialog.h"

#include "library/tasks/buglist.h"
#include "library/tasks/ui/dialogheader.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kx::tasks {
namespace {

// Editable combo box that offers suggestions but starts blank. NoInsert keeps typed text out of
// the list, and index -1 with empty edit text stops the first suggestion from showing as the
// value.
QComboBox *Suggestions(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QPlainTextEdit *Memo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    // Tab moves to the next field instead of typing a tab character.
    memo->setTabChangesFocus(true);
    // Three text lines plus 12 pixels for the frame and margins.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 12);
    return memo;
}

QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

TUpDown::TUpDown(QLineEdit *buddy, QWidget *parent)
    : QWidget(parent)
    , m_buddy(buddy)
{
    setObjectName(QStringLiteral("CompleteLevel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *up = new QToolButton(this);
    auto *down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // Auto-repeat lets a held button keep stepping; the two buttons stack with no spacing or
    // margins.
    for (QToolButton *b : {up, down}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::Step(int delta)
{
    // Reads the current number with BugProgressValue, adds the step, clamps to 0..100 and writes
    // the result back as text. At 100 an up step gives 101, which is clamped back to 100.
    m_buddy->setText(QString::number(std::clamp(BugProgressValue(m_buddy->text()) + delta, 0, 100)));
}

TBugEntryDlg::TBugEntryDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bug Item"));
    setWindowFlag(Qt::Tool);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TDialogHeader(QStringLiteral("Bug Item"), ColourValue(7423538), ColourValue(12609072), this));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 10, 10, 6);
    outer->addLayout(grid);

    bug_name = Edit(this, "bug_name");
    bug_project = Suggestions(this, "bug_project", {});
    // Status and resolution suggestions are sorted alphabetically; the other lists keep their
    // given order.
    QStringList status = BugStatusItems();
    status.sort();
    bug_status = Suggestions(this, "bug_status", status);
    bug_description = Memo(this, "bug_description");
    QStringList resolutions = BugResolutionItems();
    resolutions.sort();
    bug_resolution = Suggestions(this, "bug_resolution", resolutions);
    bug_history = Memo(this, "bug_history");
    bug_filename = Edit(this, "bug_filename");
    bug_version = Edit(this, "bug_version");
    bug_priority = Suggestions(this, "bug_priority", BugPriorityItems());
    bug_severity = Suggestions(this, "bug_severity", BugSeverityItems());
    bug_platform = Suggestions(this, "bug_platform", BugPlatformItems());
    bug_operatingsystem = Suggestions(this, "bug_operatingsystem", BugSystemItems());
    bug_assigned = Suggestions(this, "bug_assigned", resolutions);
    bug_milestone = Memo(this, "bug_milestone");
    bug_complete = Edit(this, "bug_complete");
    bug_complete->setMaximumWidth(50);
    // Steps bug_complete, so the arrows and the typed text share one value.
    CompleteLevel = new TUpDown(bug_complete, this);

    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(30);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(bug_filename, 1);
    fileRow->addWidget(browse);
    auto *completeRow = new QHBoxLayout;
    completeRow->addWidget(bug_complete);
    completeRow->addWidget(CompleteLevel);
    completeRow->addWidget(new QLabel(QStringLiteral("%"), this));
    completeRow->addStretch(1);

    int row = 0;
    // Places a label in column 0 and its field in column 1 on the next free row. if constexpr
    // picks addLayout for the file and progress rows, which are layouts, and addWidget for
    // widgets.
    auto left = [&](const QString &label, auto *field) {
        grid->addWidget(new QLabel(label, this), row, 0, Qt::AlignTop);
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(field)>>)
            grid->addLayout(field, row, 1, Qt::AlignTop);
        else
            grid->addWidget(field, row, 1, Qt::AlignTop);
        ++row;
    };
    left(QStringLiteral("Item name:"), bug_name);
    left(QStringLiteral("Project:"), bug_project);
    left(QStringLiteral("Status:"), bug_status);
    left(QStringLiteral("Description:"), bug_description);
    left(QStringLiteral("Resolution:"), bug_resolution);
    left(QStringLiteral("History"), bug_history);
    left(QStringLiteral("Filename:"), fileRow);
    left(QStringLiteral("Version:"), bug_version);
    // The left half fills eight rows; row restarts at 0 so the right half's seven labels begin at
    // the top in columns 2 and 3.
    const int leftRows = row;
    row = 0;
    auto right = [&](const QString &label, auto *field) {
        grid->addWidget(new QLabel(label, this), row, 2, Qt::AlignTop);
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(field)>>)
            grid->addLayout(field, row, 3, Qt::AlignTop);
        else
            grid->addWidget(field, row, 3, Qt::AlignTop);
        ++row;
    };
    right(QStringLiteral("Priority:"), bug_priority);
    right(QStringLiteral("Severity:"), bug_severity);
    right(QStringLiteral("Platform:"), bug_platform);
    right(QStringLiteral("Operating System:"), bug_operatingsystem);
    right(QStringLiteral("Assigned to:"), bug_assigned);
    right(QStringLiteral("Milestone"), bug_milestone);
    right(QStringLiteral("Complete:"), completeRow);
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(3, 200);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // The buttons span all four columns on the first row below the taller half, here row 8.
    grid->addWidget(buttons, std::max(leftRows, row), 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The default chooser is a modal open-file dialog; tests can assign their own function before
    // triggering the button.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All Files (*)"));
    };
    connect(browse, &QPushButton::clicked, this, &TBugEntryDlg::BrowseFile);
    bug_name->setFocus();
}

void TBugEntryDlg::BrowseFile()
{
    // An unset chooser or a cancelled dialog gives an empty path, which leaves the fields alone.
    const QString path = ChooseFile ? ChooseFile() : QString();
    if (path.isEmpty())
        return;
    bug_filename->setText(path);
    // The item name is filled from the file name only when none was typed, so "/tmp/crash.log"
    // gives "crash.log".
    if (bug_name->text().isEmpty())
        bug_name->setText(QFileInfo(path).fileName());
}

void TBugEntryDlg::SetProjects(const QStringList &titles)
{
    // clear() also empties the edit text, so the typed project is saved first and restored after
    // the new suggestions are loaded, with no item selected.
    const QString text = bug_project->currentText();
    bug_project->clear();
    bug_project->addItems(titles);
    bug_project->setCurrentIndex(-1);
    bug_project->setEditText(text);
}

void TBugEntryDlg::SetRow(const QStringList &row)
{
    // value() returns an empty string past the end, so a short row blanks the remaining controls
    // instead of failing.
    auto field = [&row](int i) { return row.value(i); };
    bug_name->setText(field(BugName));
    bug_project->setEditText(field(BugProject));
    bug_status->setEditText(field(BugStatus));
    bug_description->setPlainText(field(BugDescription));
    bug_resolution->setEditText(field(BugResolution));
    bug_history->setPlainText(field(BugHistory));
    bug_filename->setText(field(BugFilename));
    bug_version->setText(field(BugVersion));
    bug_priority->setEditText(field(BugPriority));
    bug_severity->setEditText(field(BugSeverity));
    bug_platform->setEditText(field(BugPlatform));
    bug_operatingsystem->setEditText(field(BugSystem));
    bug_assigned->setEditText(field(BugAssigned));
    bug_milestone->setPlainText(field(BugMilestone));
    bug_complete->setText(field(BugProgress));
}

QStringList TBugEntryDlg::Row() const
{
    // Preallocated to kBugFieldCount empty strings so each field lands at its constant's index;
    // combo boxes give their typed text through currentText.
    QStringList row(kBugFieldCount);
    row[BugName] = bug_name->text();
    row[BugProject] = bug_project->currentText();
    row[BugStatus] = bug_status->currentText();
    row[BugDescription] = bug_description->toPlainText();
    row[BugResolution] = bug_resolution->currentText();
    row[BugHistory] = bug_history->toPlainText();
    row[BugFilename] = bug_filename->text();
    row[BugVersion] = bug_version->text();
    row[BugPriority] = bug_priority->currentText();
    row[BugSeverity] = bug_severity->currentText();
    row[BugPlatform] = bug_platform->currentText();
    row[BugSystem] = bug_operatingsystem->currentText();
    row[BugAssigned] = bug_assigned->currentText();
    row[BugMilestone] = bug_milestone->toPlainText();
    row[BugProgress] = bug_complete->text();
    return row;
}

}  // namespace kx::tasks
