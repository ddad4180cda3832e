#pragma once
// The New File dialog and the About box, and the header band every dialog of
// the program carries.

#include "platform/widgets/messagebox.h"

#include <QDialog>
#include <QString>

class QListWidget;
class QTreeWidget;

// The maker's web addresses.
namespace kx::maker {
inline const char *const kHome = "https://www.brentholm.example/";
inline const char *const kContact = "https://www.brentholm.example/contact.php";
inline const char *const kProduct = "https://www.brentholm.example/kestrix/";
inline const char *const kForum = "https://www.brentholm.example/forum/";
} // namespace kx::maker

// The program's version as the About box and messages show it (its name,
// kProgramTitle, is the message boxes' caption).
inline const char *const kProgramVersion = "5.5.2";

// A band 65 pixels high, black to dark grey, with the white title, and the
// black strip below it.
QWidget *MakeDialogHeader(const QString &title, QWidget *parent);

class Tdlg_newfile : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlg_newfile(QWidget *parent = nullptr);
    // The chosen entry's caption ("PHP" ... "None"), empty with none.
    QString Choice() const;
    QListWidget *List() const { return lv_files; }

    // The command of the File toolbar's "New" list that makes a document of
    // the entry's kind; empty for an unknown caption.
    static QString CommandFor(const QString &caption);

private:
    QListWidget *lv_files;
};

class Tdlg_about : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlg_about(QWidget *parent = nullptr);
    QTreeWidget *Credits() const { return copyrights; }
    // Opens the web page of the one selected credit; false with none.
    bool OpenSelectedCredit();

private:
    QTreeWidget *copyrights;
};
