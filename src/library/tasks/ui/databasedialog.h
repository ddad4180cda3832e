#pragma once
// "Database Properties": the six fields of a database connection, the
// password masked; Ok only while the connection has a name.

#include "library/tasks/databases.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kx::tasks {

class Tdlg_db_edit : public QDialog {
    Q_OBJECT
public:
    explicit Tdlg_db_edit(QWidget *parent = nullptr);

    void SetConnection(const TDbConnection &connection);
    TDbConnection Connection() const;

    QLineEdit *edt_name = nullptr;
    QLineEdit *edt_server = nullptr;
    QLineEdit *edt_username = nullptr;
    QLineEdit *edt_password = nullptr;
    QLineEdit *edt_db = nullptr;
    QLineEdit *edt_port = nullptr;
    QPushButton *btn_ok = nullptr;
};

}  // namespace kx::tasks
