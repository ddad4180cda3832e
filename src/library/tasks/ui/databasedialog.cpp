/*
 * Builds the database connection dialog and moves a TDbConnection into and out of its six line
 * edits. The constructor puts a gradient header above a form and an Ok/Cancel box. SetConnection
 * fills the edits before the dialog runs, and Connection later copies the edits back into a fresh
 * TDbConnection field for field, with no checks. Ok follows the name edit, so it can be pressed
 * only while the name is not empty.
 */
#include "library/tasks/ui/databasedialog.h"

#include "library/tasks/ui/dialogheader.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx::tasks {

Tdlg_db_edit::Tdlg_db_edit(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Database Properties"));
    setWindowFlag(Qt::Tool);
    auto *outer = new QVBoxLayout(this);
    // No outer margins or spacing, so the header band fills the full width; the body layout below
    // adds its own 10-pixel margins.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TDialogHeader(QStringLiteral("Database Connection Properties"), Qt::black,
                                       ColourValue(3552822), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(body);
    auto *form = new QFormLayout;
    // Each edit gets an object name equal to its member's name and is owned by the dialog.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edt_name = edit("edt_name");
    edt_server = edit("edt_server");
    edt_username = edit("edt_username");
    edt_password = edit("edt_password");
    edt_password->setEchoMode(QLineEdit::Password);
    edt_db = edit("edt_db");
    edt_port = edit("edt_port");
    edt_port->setToolTip(QStringLiteral("MySQL: 3306 (default)\nPostGreSQL: 5432 (default)\nMSSQL: 1433 (default)\n"
                                        "Oracle: 1521 (default)\nDB2: 50000 (default)"));
    form->addRow(QStringLiteral("Name:"), edt_name);
    form->addRow(QStringLiteral("Server:"), edt_server);
    form->addRow(QStringLiteral("Username:"), edt_username);
    form->addRow(QStringLiteral("Password:"), edt_password);
    form->addRow(QStringLiteral("Database:"), edt_db);
    form->addRow(QStringLiteral("Port"), edt_port);
    body->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    btn_ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btn_ok->setDefault(true);
    // Starts disabled because the name is empty; the textChanged connection below enables it.
    // SetConnection with a non-empty name changes the text and so enables Ok as well.
    btn_ok->setEnabled(false);
    body->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edt_name, &QLineEdit::textChanged, this, [this](const QString &name) { btn_ok->setEnabled(!name.isEmpty()); });
    setMinimumWidth(340);
    edt_name->setFocus();
}

void Tdlg_db_edit::SetConnection(const TDbConnection &c)
{
    edt_name->setText(c.name);
    edt_server->setText(c.server);
    edt_username->setText(c.username);
    edt_password->setText(c.password);
    edt_db->setText(c.database);
    // The port is kept as plain text, so any string goes through unchecked.
    edt_port->setText(c.port);
}

TDbConnection Tdlg_db_edit::Connection() const
{
    TDbConnection c;
    c.name = edt_name->text();
    c.server = edt_server->text();
    c.username = edt_username->text();
    c.password = edt_password->text();
    c.database = edt_db->text();
    c.port = edt_port->text();
    return c;
}

}  // namespace kx::tasks
