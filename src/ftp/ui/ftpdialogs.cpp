/*
 * Builds the FTP dialogs: a painted caption strip, the editor of one site's properties, and the
 * site manager that reads the site list file, lets the user add, edit and delete sites, and writes
 * the list back together with the passwords in the secret store. The manager keeps one Row per
 * site with a stable id, so that password reads and legacy-password moves that answer later land
 * on the right site even after rows were deleted. A shared alive flag makes those answers do
 * nothing once the dialog is being destroyed. Save runs from done(), or from the destructor if
 * done() never ran. It writes the file first and touches the secret store only when that write
 * succeeds.
 */
#include "ftp/ui/ftpdialogs.h"

#include "ftp/ftpoptions.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The parent is captured as a QPointer, so the callbacks never hold a dangling pointer: once the
// widget is destroyed it reads as null.
void UseMessageBoxes(TOptionsBehaviour &options, QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    // Only an explicit Yes confirms; No, or closing the box any other way, counts as a refusal.
    options.ConfirmationBox = [owner](const QString &message) {
        return PlainMessageBox(owner, QMessageBox::Question, message,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    options.ErrorBox = [owner](const QString &message) {
        PlainMessageBox(owner, QMessageBox::Critical, message, QMessageBox::Ok);
    };
}

// ------------------------------------------------------------ header

FtpDialogHeader::FtpDialogHeader(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Uses the same bold font, 1.3 times the widget's size, that paintEvent draws with, plus 18 px of
// padding; for example, 10 pt becomes 13 pt. The width of 200 is only a hint, since the Expanding
// policy stretches it.
QSize FtpDialogHeader::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    return QSize(200, QFontMetrics(bold).height() + 18);
}

// Fills the area above a 2-px black bottom strip with a black-to-dark-grey horizontal gradient,
// then draws the caption in white, vertically centred in that area, with 10-px side margins.
void FtpDialogHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int strip = 2;
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, QColor(54, 54, 54));
    painter.fillRect(QRect(0, 0, width(), height() - strip), gradient);
    painter.fillRect(QRect(0, height() - strip, width(), strip), Qt::black);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(10, 0, -10, -strip), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

namespace {

// The outer layout has zero margins so the header sits flush with the dialog's edges. The returned
// body layout adds 10-px margins for the content.
QVBoxLayout *DialogFrame(QDialog *dialog, const QString &header)
{
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new FtpDialogHeader(header, dialog));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(body);
    dialog->setWindowFlag(Qt::Tool);
    return body;
}

} // namespace

// ------------------------------------------------------------ properties

Tdlg_ftp_edit::Tdlg_ftp_edit(QWidget *parent) : QDialog(parent)
{
    // The security combo's item order matters: index 1 means ExplicitTls in both SetSite and Site.
    // New sites therefore start on TLS and on port 21.
    setWindowTitle(QStringLiteral("FTP Properties"));
    QVBoxLayout *body = DialogFrame(this, QStringLiteral("FTP Properties"));
    auto *form = new QFormLayout;
    edt_name = new QLineEdit(this);
    edt_host = new QLineEdit(this);
    edt_username = new QLineEdit(this);
    edt_password = new QLineEdit(this);
    edt_password->setEchoMode(QLineEdit::Password);
    edt_port = new QLineEdit(QStringLiteral("21"), this);
    chk_passive = new QCheckBox(QStringLiteral("Passive"), this);
    edt_remotedir = new QLineEdit(this);
    cmb_security = new QComboBox(this);
    cmb_security->addItem(QStringLiteral("Plain FTP (password and files travel unencrypted)"));
    cmb_security->addItem(QStringLiteral("Explicit TLS (required)"));
    cmb_security->setCurrentIndex(1);
    form->addRow(QStringLiteral("Name:"), edt_name);
    form->addRow(QStringLiteral("Host:"), edt_host);
    form->addRow(QStringLiteral("Username:"), edt_username);
    form->addRow(QStringLiteral("Password"), edt_password);
    form->addRow(QStringLiteral("Port"), edt_port);
    form->addRow(QString(), chk_passive);
    form->addRow(QStringLiteral("Initial directory:"), edt_remotedir);
    form->addRow(QStringLiteral("Security:"), cmb_security);
    body->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    body->addWidget(buttons);
    edt_name->setFocus();
    setMinimumWidth(360);
    // A replaceable callback; accept() reports the bad port through it.
    ShowMessage = [this](const QString &message) {
        PlainMessageBox(this, QMessageBox::Warning, message, QMessageBox::Ok);
    };
}

void Tdlg_ftp_edit::SetSite(const FtpSite &site)
{
    edt_name->setText(site.name);
    edt_host->setText(site.host);
    edt_username->setText(site.username);
    edt_password->setText(site.password);
    edt_port->setText(QString::number(site.port));
    chk_passive->setChecked(site.passive);
    edt_remotedir->setText(site.remoteDir);
    // Any security value other than ExplicitTls shows as plain FTP.
    cmb_security->setCurrentIndex(site.security == FtpSecurity::ExplicitTls ? 1 : 0);
}

FtpSite Tdlg_ftp_edit::Site() const
{
    FtpSite site;
    site.name = edt_name->text();
    site.host = edt_host->text();
    site.username = edt_username->text();
    site.password = edt_password->text();
    // Falls back to 21 when the text is not a valid port. accept() keeps OK from closing on such
    // text, but Site() can still be called after Cancel.
    site.port = ParsePortText(edt_port->text()).value_or(21);
    site.passive = chk_passive->isChecked();
    site.remoteDir = edt_remotedir->text();
    site.security = cmb_security->currentIndex() == 1 ? FtpSecurity::ExplicitTls : FtpSecurity::None;
    return site;
}

// Keeps the dialog open on an invalid port and selects the text so the user can retype it.
void Tdlg_ftp_edit::accept()
{
    // A port that is not a number would make the list unwritable.
    if (!ParsePortText(edt_port->text())) {
        ShowMessage(QStringLiteral("The port must be a whole number from 1 to 65535."));
        edt_port->setFocus();
        edt_port->selectAll();
        return;
    }
    QDialog::accept();
}

// ------------------------------------------------------------ manager

struct Tdlg_ftp_overview::Row
{
    // Rows are matched by this id rather than by their position, because positions shift when a
    // row is deleted.
    int id = 0;              // stays with the site while rows move
    FtpSite site;
    QString originalKey;     // its secret-store key when the list was read
    QString legacy;          // an old enciphered password not yet in the store
    // True once site.password holds a real value, either read from the store, taken from a legacy
    // entry or typed in. Only known passwords are ever written to the store.
    bool passwordKnown = false;
    // Set when the user typed a password since the last save. It stops a late store read from
    // overwriting the typed value and makes Save write the password.
    bool passwordChanged = false;
};

// The file path is userFolder joined with FtpSitesFileName. m_alive is shared by weak pointer with
// every pending store callback.
Tdlg_ftp_overview::Tdlg_ftp_overview(const QString &userFolder, const QString &cipherKey,
                                     const kx::CodePage &codePage, kx::SecretStore &store, QWidget *parent)
    : QDialog(parent)
    , m_file(userFolder + QString::fromLatin1(FtpSitesFileName))
    , m_store(store)
    , m_alive(std::make_shared<bool>(true))
{
    setWindowTitle(QStringLiteral("FTP"));
    QVBoxLayout *body = DialogFrame(this, QStringLiteral("FTP Manager"));
    // An unreadable list opens empty; the user must know why.
    m_loadErrorLabel = new QLabel(this);
    m_loadErrorLabel->setObjectName(QStringLiteral("lblLoadError"));
    m_loadErrorLabel->setWordWrap(true);
    m_loadErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    m_loadErrorLabel->hide();
    body->addWidget(m_loadErrorLabel);
    auto *row = new QHBoxLayout;
    ListViewFTP = new QTreeWidget(this);
    ListViewFTP->setColumnCount(1);
    ListViewFTP->setHeaderHidden(true);
    ListViewFTP->setRootIsDecorated(false);
    ListViewFTP->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewFTP->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFTP->setColumnWidth(0, 425);
    ListViewFTP->setMinimumWidth(300);
    ListViewFTP->installEventFilter(this);
    ListViewFTP->viewport()->installEventFilter(this);
    row->addWidget(ListViewFTP, 1);
    auto *side = new QVBoxLayout;
    btnNew = new QPushButton(QStringLiteral("New..."), this);
    btnEdit = new QPushButton(QStringLiteral("Edit..."), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    side->addWidget(btnNew);
    side->addWidget(btnEdit);
    side->addWidget(btnDelete);
    side->addStretch(1);
    row->addLayout(side);
    body->addLayout(row);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnConnect->setDefault(true);
    bottom->addWidget(btnConnect);
    bottom->addWidget(btnClose);
    body->addLayout(bottom);
    resize(560, 340);

    connect(btnConnect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, [this] { NewSite(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(ListViewFTP, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    // The default editor ignores the second argument; whether the site is new matters only to a
    // replacement editor.
    EditSite = [this](FtpSite &site, bool) {
        Tdlg_ftp_edit dialog(this);
        dialog.SetSite(site);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        site = dialog.Site();
        return true;
    };
    // Beeps before asking. Like EditSite, it can be replaced.
    Confirm = [this](const QString &question) {
        QApplication::beep();
        return PlainMessageBox(this, QMessageBox::Question, question,
                               QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    // A missing or unreadable list opens empty; an unreadable one stays on
    // disk until the user changes the list.
    const kx::LoadResult<FtpSiteList> read = m_file.Load(cipherKey, codePage);
    if (read.failed()) {
        m_loadError = read.error;
        m_loadErrorLabel->setText(read.error + QStringLiteral(" The file is kept as it is until you change the list; "
                                                              "a copy of it is then saved as \"ftp.xml.bak\"."));
        m_loadErrorLabel->show();
    }
    // Ids start as the load index, which is what lets legacyPasswords.value(i) pair each site with
    // its legacy entry. value() returns an empty string past the end of the list, so such a site
    // gets no legacy password.
    for (qsizetype i = 0; i < read.value.sites.size(); ++i) {
        Row r;
        r.id = int(i);
        r.site = read.value.sites[i];
        r.originalKey = FtpSiteSecretKey(r.site);
        r.legacy = read.value.legacyPasswords.value(i);
        r.passwordKnown = !r.legacy.isEmpty();
        m_rows.append(r);
    }
    // Fills the list before the store is asked. ReadPasswords skips rows that already have a
    // legacy password, so only those without one are read.
    Fill();
    ReadPasswords();
    MoveLegacyPasswords();
}

// Clears the flag before anything else, so store answers arriving from now on are dropped.
Tdlg_ftp_overview::~Tdlg_ftp_overview()
{
    *m_alive = false;
    if (!m_saved)
        Save();
}

// Each answer finds its row by id. A missing password (nullopt) leaves the row unknown, and a row
// whose password the user changed meanwhile keeps the typed value.
void Tdlg_ftp_overview::ReadPasswords()
{
    FtpPasswords passwords(m_store);
    for (const Row &row : std::as_const(m_rows)) {
        if (row.passwordKnown)
            continue;
        const int id = row.id;
        const std::weak_ptr<bool> alive = m_alive;
        passwords.Read(row.site, [this, id, alive](const std::optional<QString> &password) {
            // expired() covers the flag's owner being gone; a false value covers the destructor
            // having already started.
            if (alive.expired() || !*alive.lock() || !password)
                return;
            for (Row &r : m_rows) {
                if (r.id == id && !r.passwordChanged) {
                    r.site.password = *password;
                    r.passwordKnown = true;
                }
            }
        });
    }
}

// Copies legacy passwords into the store in a single call. On success their rows lose the legacy
// text, so the next Save writes an empty legacy entry for them and the old value leaves the file.
// On failure nothing changes.
void Tdlg_ftp_overview::MoveLegacyPasswords()
{
    QList<kx::LegacySecret> secrets;
    QList<int> ids;
    for (const Row &row : std::as_const(m_rows)) {
        if (!row.legacy.isEmpty()) {
            // Stored under the key the site had when the list was read.
            secrets.append({row.originalKey, row.site.password});
            ids.append(row.id);
        }
    }
    if (secrets.isEmpty())
        return;
    const std::weak_ptr<bool> alive = m_alive;
    kx::StoreSecrets(m_store, std::move(secrets), [this, ids, alive](const kx::SecretResult &result) {
        if (!result.ok() || alive.expired() || !*alive.lock())
            return; // the old values stay in the file until a keyring takes them
        for (Row &r : m_rows) {
            if (ids.contains(r.id))
                r.legacy.clear();
        }
    });
}

void Tdlg_ftp_overview::Fill()
{
    ListViewFTP->clear();
    for (const Row &row : std::as_const(m_rows))
        ListViewFTP->addTopLevelItem(new QTreeWidgetItem(QStringList{row.site.name}));
    UpdateButtons();
}

int Tdlg_ftp_overview::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListViewFTP->selectedItems();
    return selected.isEmpty() ? -1 : ListViewFTP->indexOfTopLevelItem(selected.first());
}

void Tdlg_ftp_overview::UpdateButtons()
{
    const bool any = SelectedRow() >= 0;
    btnConnect->setEnabled(any);
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
}

void Tdlg_ftp_overview::NewSite()
{
    FtpSite site;
    site.passive = false;
    site.security = FtpSecurity::ExplicitTls; // a password in clear text only when asked for
    if (!EditSite(site, true))
        return;
    Row row;
    // A new id is the largest current id plus one; for ids 0, 2 and 5 the new row gets 6. It is
    // therefore unique among the current rows.
    row.id = m_rows.isEmpty() ? 0 : std::max_element(m_rows.cbegin(), m_rows.cend(), [](const Row &a, const Row &b) {
                                        return a.id < b.id;
                                    })->id + 1;
    row.site = site;
    // A typed password counts as both known and changed, so Save writes it to the store.
    row.passwordKnown = true;
    row.passwordChanged = true;
    m_rows.append(row);
    m_changed = true;
    ListViewFTP->addTopLevelItem(new QTreeWidgetItem(QStringList{site.name}));
    UpdateButtons();
}

void Tdlg_ftp_overview::EditSelected()
{
    const int index = SelectedRow();
    if (index < 0)
        return;
    Row &row = m_rows[index];
    FtpSite site = row.site;
    if (!EditSite(site, false))
        return;
    // Only a changed password marks the row. Its legacy value is dropped so the old enciphered
    // text is not kept in the file. Edits that change the store key are handled in Save.
    if (site.password != row.site.password) {
        row.passwordChanged = true;
        row.passwordKnown = true;
        row.legacy.clear();
    }
    row.site = site;
    m_changed = true;
    ListViewFTP->topLevelItem(index)->setText(0, site.name);
}

void Tdlg_ftp_overview::DeleteSelected()
{
    const int index = SelectedRow();
    if (index < 0 || !Confirm(QStringLiteral("Are you sure you wish to delete selected ftp connection?")))
        return;
    // Save removes the key from the store, but only after the file has been written.
    if (!m_rows[index].originalKey.isEmpty())
        m_removedKeys.append(m_rows[index].originalKey);
    m_rows.removeAt(index);
    m_changed = true;
    // The tree items and m_rows stay in the same order, so an item's index is its row index.
    delete ListViewFTP->takeTopLevelItem(index);
    UpdateButtons();
}

std::optional<FtpSite> Tdlg_ftp_overview::SelectedSite() const { return m_selected; }

// The selection is taken before Save, and Save runs on Cancel too. On reject, or with nothing
// selected, SelectedSite() returns nullopt.
void Tdlg_ftp_overview::done(int result)
{
    const int index = SelectedRow();
    m_selected = result == QDialog::Accepted && index >= 0 ? std::optional<FtpSite>(m_rows[index].site) : std::nullopt;
    Save();
    QDialog::done(result);
}

// Setting m_saved first keeps the destructor from saving a second time, even when the write below
// fails.
void Tdlg_ftp_overview::Save()
{
    m_saved = true;
    // An unreadable list is not replaced by an empty one unless the user
    // changed the list (and then a copy of the old file is kept).
    if (m_file.LastLoadFailed() && !m_changed)
        return;
    QList<FtpSite> sites;
    QStringList kept;
    for (const Row &row : std::as_const(m_rows)) {
        sites.append(row.site);
        // A legacy value stays in the file only while the site's key and password are both
        // unchanged; otherwise its slot is empty.
        const bool sameKey = FtpSiteSecretKey(row.site) == row.originalKey;
        kept.append(sameKey && !row.passwordChanged ? row.legacy : QString());
    }
    const kx::SaveResult saved = m_file.Save(sites, kept);
    // When the file cannot be written, the store is left untouched.
    if (!saved.ok) {
        PlainMessageBox(this, QMessageBox::Warning, saved.error, QMessageBox::Ok);
        return;
    }
    FtpPasswords passwords(m_store);
    for (const QString &key : std::as_const(m_removedKeys))
        passwords.Remove(key);
    m_removedKeys.clear();
    for (Row &row : m_rows) {
        const QString key = FtpSiteSecretKey(row.site);
        // A row counts as moved when its key differs from the one it was read under. New rows have
        // an empty original key, so they are saved through passwordChanged instead.
        const bool moved = key != row.originalKey && !row.originalKey.isEmpty();
        // Unknown passwords, whose store read is pending or failed, are not written, so an empty
        // field never replaces a stored password.
        if (row.passwordKnown && (row.passwordChanged || moved)) {
            passwords.Write(row.site, row.site.password);
            if (moved)
                passwords.Remove(row.originalKey);
        }
        // The key just saved becomes the baseline for the next Save.
        row.originalKey = key;
        row.passwordChanged = false;
    }
}

// A double-click on a row selects it and connects; a double-click on empty space starts a new
// site. Either way the event is consumed. Return or Enter connects only when a row is selected;
// otherwise the key goes to the default handling.
bool Tdlg_ftp_overview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListViewFTP->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QTreeWidgetItem *item = ListViewFTP->itemAt(mouse->position().toPoint());
        if (item) {
            item->setSelected(true);
            accept();
        } else {
            NewSite();
        }
        return true;
    }
    if (watched == ListViewFTP && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SelectedRow() >= 0) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
