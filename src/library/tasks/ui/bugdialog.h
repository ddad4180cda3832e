#pragma once
// The bug entry dialog "Bug Item": the fifteen fields of a bug row with the
// suggestion lists of its combo boxes, the file chooser and the up-down
// control of the progress.

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace kx::tasks {

// Up and down buttons that step the whole number in a text box (0 to 100);
// a text that is no number counts as 0.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit *buddy, QWidget *parent = nullptr);
    void Step(int delta);

private:
    QLineEdit *m_buddy;
};

class TBugEntryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBugEntryDlg(QWidget *parent = nullptr);

    // The titles "Project:" offers.
    void SetProjects(const QStringList &titles);
    // The row's fields into the controls, as they are (the caller makes the
    // progress a number for editing).
    void SetRow(const QStringList &row);
    QStringList Row() const;

    // The "..." button's file dialog; tests replace it.
    std::function<QString()> ChooseFile;
    void BrowseFile();

    QLineEdit *bug_name = nullptr;
    QComboBox *bug_project = nullptr;
    QComboBox *bug_status = nullptr;
    QPlainTextEdit *bug_description = nullptr;
    QComboBox *bug_resolution = nullptr;
    QPlainTextEdit *bug_history = nullptr;
    QLineEdit *bug_filename = nullptr;
    QLineEdit *bug_version = nullptr;
    QComboBox *bug_priority = nullptr;
    QComboBox *bug_severity = nullptr;
    QComboBox *bug_platform = nullptr;
    QComboBox *bug_operatingsystem = nullptr;
    QComboBox *bug_assigned = nullptr;
    QPlainTextEdit *bug_milestone = nullptr;
    QLineEdit *bug_complete = nullptr;
    TUpDown *CompleteLevel = nullptr;
};

}  // namespace kx::tasks
