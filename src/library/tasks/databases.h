#pragma once
// The user's database connections and the PHP code that connects to them.
// The list lives in "database.xml" in the user data folder (written after
// every change, the "password" attribute always empty); the passwords live
// in the secret store. Qt Core only.

#include "settings/secretstore.h"
#include "settings/xmllists.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kx {
class CodePage;
}

namespace kx::tasks {

struct TDbConnection {
    QString name;
    QString server;
    QString username;
    QString password;  // plain, in memory only
    QString database;
    QString port;

    // Fields in the file's order: name, server, username, password, db, port.
    QStringList row() const;
    static TDbConnection fromRow(const QStringList &row);
    QString secretKey() const;
    friend bool operator==(const TDbConnection &, const TDbConnection &) = default;
};

// ---------------------------------------------------------------- code

// What a generator puts around the selection (line breaks CR LF).
struct TWrapTexts {
    QString opening;
    QString closing;
};

// The DBX module constants, in the order of their menu items.
const QStringList &DbxModules();

// A text as the inside of a double-quoted PHP string: backslash, double
// quote and dollar sign are escaped, so the string holds exactly the text.
QString PhpDoubleQuotedText(const QString &text);
// A value of a libpq connection string ("key=value ..."): as it is when it
// is a plain word, else in single quotes with quote and backslash escaped.
QString ConnInfoValue(const QString &value);

TWrapTexts MySqlConnectionCode(const TDbConnection &connection);
TWrapTexts PostgreSqlConnectionCode(const TDbConnection &connection);
TWrapTexts DbxConnectionCode(const TDbConnection &connection, const QString &module);

// ---------------------------------------------------------------- list

// The connections with their file and their passwords. Reading and writing
// passwords completes later (the keyring answers asynchronously); a
// password no keyring could take is kept in memory for the rest of the
// program's run, and noKeyring is told once.
class TDatabaseList {
public:
    TDatabaseList(QString path, SecretStore &store);
    ~TDatabaseList();

    const QString &path() const { return m_file.path(); }

    // Reads the file. Passwords an old version kept in it, enciphered with
    // cipherKey, move to the secret store, and the file is rewritten without
    // them once the store has them all. `ready` runs when the passwords of
    // all rows are known (or could not be read).
    LoadResult<XmlRows> load(QStringView cipherKey, const CodePage &codePage, std::function<void()> ready = {});

    const QList<TDbConnection> &connections() const { return m_connections; }
    int count() const { return int(m_connections.size()); }

    // Each change writes the file at once and then the password (removing
    // the entry of a name that is no longer used).
    SaveResult add(const TDbConnection &connection);
    SaveResult replace(int index, const TDbConnection &connection);
    SaveResult remove(QList<int> indexes);

    // The connection with its password; done runs once it is known (at
    // once when it is). An unreadable password reads as empty.
    void withPassword(int index, std::function<void(const TDbConnection &)> done);

    // Writes the list as the user file is written (passwords empty).
    SaveResult exportTo(const QString &path) const;

    // Told once per run when a password could not go into a keyring.
    std::function<void(const QString &error)> noKeyring;
    // Told when a password could not be removed or moved (for the log).
    std::function<void(const QString &error)> storeError;

private:
    SaveResult write();
    void storePassword(const TDbConnection &connection, const QString &oldKey);
    void forgetKeyIfUnused(const QString &key);
    void readPasswords(std::function<void()> ready);
    // The row's password; one kept under the key of an earlier version is
    // moved to the row's own key, and that old key added to `moved`.
    void readSecret(const TDbConnection &connection, std::shared_ptr<QStringList> moved, SecretStore::Done done);

    XmlListFile m_file;
    SecretStore &m_store;
    QList<TDbConnection> m_connections;
    QList<bool> m_known;  // the password of the row has been read
    std::shared_ptr<bool> m_alive;
};

// Passwords that found no keyring, kept for the rest of the run.
void ForgetSessionDatabasePasswords();  // for tests

}  // namespace kx::tasks
