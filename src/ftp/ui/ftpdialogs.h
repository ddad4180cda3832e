#pragma once
// The FTP Manager (the site list) and FTP Properties (one site) dialogs,
// and the message boxes of the FTP browser's options.

#include "settings/textfiles.h"
#include "ftp/ftpsites.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TOptionsBehaviour;

namespace kx {
class SecretStore;
}

// Confirmation (Yes/No, question icon) and error boxes for the browser.
void UseMessageBoxes(TOptionsBehaviour &options, QWidget *parent);

// The dark band with a white caption at the top of both dialogs.
class FtpDialogHeader : public QWidget
{
public:
    FtpDialogHeader(const QString &caption, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

class Tdlg_ftp_edit : public QDialog
{
public:
    explicit Tdlg_ftp_edit(QWidget *parent = nullptr);

    void SetSite(const FtpSite &site);
    // The values as typed; the port is checked when OK is pressed.
    FtpSite Site() const;

    void accept() override;

    // Shows a refusal; a message box unless a test sets its own.
    std::function<void(const QString &message)> ShowMessage;

    QLineEdit *edt_name;
    QLineEdit *edt_host;
    QLineEdit *edt_username;
    QLineEdit *edt_password;
    QLineEdit *edt_port;
    QCheckBox *chk_passive;
    QLineEdit *edt_remotedir;
    // Index 0 plain FTP, 1 explicit TLS required.
    QComboBox *cmb_security;
};

class Tdlg_ftp_overview : public QDialog
{
public:
    // Reads "ftp.xml" from the user data folder (ending in "/") and asks
    // the store for the passwords; writes the file back when it closes.
    Tdlg_ftp_overview(const QString &userFolder, const QString &cipherKey, const kx::CodePage &codePage,
                      kx::SecretStore &store, QWidget *parent = nullptr);
    ~Tdlg_ftp_overview() override;

    // After the dialog closed with OK ("Connect"): the chosen site, with
    // its password when the store had answered by then.
    std::optional<FtpSite> SelectedSite() const;

    // The edit dialog and the delete question; tests replace them.
    std::function<bool(FtpSite &site, bool isNew)> EditSite;
    std::function<bool(const QString &question)> Confirm;

    // The load error, when "ftp.xml" could not be read (the file is kept).
    const QString &LoadError() const { return m_loadError; }

    void done(int result) override;

    QTreeWidget *ListViewFTP;
    QPushButton *btnNew;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnConnect;
    QPushButton *btnClose;

    // Command handlers, also for tests.
    void NewSite();
    void EditSelected();
    void DeleteSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;

    void Fill();
    void UpdateButtons();
    int SelectedRow() const;
    void Save();
    void ReadPasswords();
    void MoveLegacyPasswords();

    FtpSiteFile m_file;
    kx::SecretStore &m_store;
    QList<Row> m_rows;
    QStringList m_removedKeys;
    QString m_loadError;
    class QLabel *m_loadErrorLabel = nullptr;
    bool m_changed = false;
    bool m_saved = false;
    std::optional<FtpSite> m_selected;
    std::shared_ptr<bool> m_alive;
};
