/*
 * Builds PHP connection snippets for MySQL, PostgreSQL and dbx from a saved connection, and keeps
 * the connection list with its passwords in a SecretStore instead of the XML file. Loading reads
 * the file, moves any old-form passwords into the store one by one, then asks the store for each
 * row whose password is not yet known. Store answers may arrive later, so every callback checks
 * the shared m_alive flag before touching the list. Two process-wide statics back this: passwords
 * the store refused, kept for this run only, and whether the keyring warning was shown. m_known[i]
 * says whether m_connections[i].password is settled and always has the same length.
 */
#include "library/tasks/databases.h"

#include "settings/textfiles.h"


#include <algorithm>

namespace kx::tasks {
namespace {

// The generated snippets use CR LF line breaks.
const QString LB = QStringLiteral("\r\n");

// Passwords, by secret key, that the store could not take. They are shared by every list object
// and read in place of a store answer.
QHash<QString, QString> &SessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// Makes noKeyring fire at most once per run, until ForgetSessionDatabasePasswords resets it.
bool &KeyringWarningGiven()
{
    static bool given = false;
    return given;
}

// Makes a PHP double-quoted literal: a"b$c becomes "a\"b\$c".
QString Quoted(const QString &text) { return u'"' + PhpDoubleQuotedText(text) + u'"'; }

QString ClosingText(const QString &call)
{
    return LB + LB + QStringLiteral("/* Closing connection */") + LB + call;
}

}  // namespace

// The field order here matches fromRow and the file's columns. fromRow reads a missing field as an
// empty string.
QStringList TDbConnection::row() const { return {name, server, username, password, database, port}; }

TDbConnection TDbConnection::fromRow(const QStringList &row)
{
    TDbConnection c;
    c.name = row.value(0);
    c.server = row.value(1);
    c.username = row.value(2);
    c.password = row.value(3);
    c.database = row.value(4);
    c.port = row.value(5);
    return c;
}

// The store key is derived from the whole row by DatabaseSecretKey. Editing a row can therefore
// change its key, which is why replace passes the old key on.
QString TDbConnection::secretKey() const { return DatabaseSecretKey(row()); }

// ---------------------------------------------------------------- code

const QStringList &DbxModules()
{
    static const QStringList modules = {QStringLiteral("DBX_MYSQL"), QStringLiteral("DBX_ODBC"),
                                        QStringLiteral("DBX_PGSQL"), QStringLiteral("DBX_MSSQL"),
                                        QStringLiteral("DBX_FBSQL"), QStringLiteral("DBX_SYBASECT"),
                                        QStringLiteral("DBX_OCI8"),  QStringLiteral("DBX_SQLITE")};
    return modules;
}

// Backslash, double quote and dollar are escaped so PHP neither interpolates a variable nor ends
// the string early.
QString PhpDoubleQuotedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"' || c == u'$')
            out += u'\\';
        out += c;
    }
    return out;
}

QString ConnInfoValue(const QString &value)
{
    const bool plain = !value.isEmpty() && std::ranges::none_of(value, [](QChar c) {
        return c.isSpace() || c == u'\'' || c == u'\\';
    });
    if (plain)
        return value;
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == u'\'' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'\'';
}

// The opening goes before the selection and the closing after it. Every value passes through
// Quoted, so a password holding $ stays literal in PHP.
TWrapTexts MySqlConnectionCode(const TDbConnection &c)
{
    TWrapTexts texts;
    texts.opening = QStringLiteral("/* Connecting, selecting database */") + LB
                    + QStringLiteral("$db_link = mysql_connect(%1, %2, %3);")
                          .arg(Quoted(c.server), Quoted(c.username), Quoted(c.password))
                    + LB + QStringLiteral("if (!$db_link) {") + LB
                    + QStringLiteral("   die(\"Could not connect: \" . mysql_error());") + LB + QStringLiteral("}")
                    + LB
                    + QStringLiteral("mysql_select_db(%1) or die(\"Could not select database\");").arg(Quoted(c.database))
                    + LB + LB + QStringLiteral("/* Performing SQL query */") + LB;
    texts.closing = ClosingText(QStringLiteral("mysql_close($db_link);"));
    return texts;
}

TWrapTexts PostgreSqlConnectionCode(const TDbConnection &c)
{
    // The whole connection string is then Quoted, so single-quoted values end up inside one PHP
    // double-quoted string.
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                 .arg(ConnInfoValue(c.server), ConnInfoValue(c.port), ConnInfoValue(c.database),
                                      ConnInfoValue(c.username), ConnInfoValue(c.password));
    TWrapTexts texts;
    texts.opening = QStringLiteral("/* Connecting, selecting database */") + LB
                    + QStringLiteral("$db_link = pg_connect(%1)").arg(Quoted(conninfo)) + LB
                    + QStringLiteral("   or die(\"Could not connect\");") + LB + LB
                    + QStringLiteral("/* Performing SQL query */") + LB;
    texts.closing = ClosingText(QStringLiteral("pg_close($db_link);"));
    return texts;
}

// A module not in DbxModules falls back to the first entry, DBX_MYSQL.
TWrapTexts DbxConnectionCode(const TDbConnection &c, const QString &module)
{
    // Only a constant of the list is written as code.
    const QString constant = DbxModules().contains(module) ? module : DbxModules().first();
    TWrapTexts texts;
    texts.opening = QStringLiteral("/* Connecting, selecting database */") + LB
                    + QStringLiteral("$db_link = dbx_connect(%1, %2, %3, %4, %5, DBX_PERSISTENT)")
                          .arg(constant, Quoted(c.server), Quoted(c.database), Quoted(c.username), Quoted(c.password))
                    + LB + QStringLiteral("   or die(\"Could not connect\");") + LB + LB
                    + QStringLiteral("/* Performing SQL query */") + LB;
    texts.closing = ClosingText(QStringLiteral("dbx_close($db_link);"));
    return texts;
}

// ---------------------------------------------------------------- list

void ForgetSessionDatabasePasswords()
{
    // Also resets the warning flag, so the next store failure warns again.
    SessionPasswords().clear();
    KeyringWarningGiven() = false;
}

// m_alive is shared through weak pointers with every pending store callback. The destructor sets
// it false so late answers return without touching a destroyed list.
TDatabaseList::TDatabaseList(QString path, SecretStore &store)
    : m_file(XmlListKind::Databases, std::move(path))
    , m_store(store)
    , m_alive(std::make_shared<bool>(true))
{
}

TDatabaseList::~TDatabaseList()
{
    *m_alive = false;
}

LoadResult<XmlRows> TDatabaseList::load(QStringView cipherKey, const CodePage &codePage, std::function<void()> ready)
{
    const LoadResult<XmlRows> read = m_file.load();
    // Both lists are cleared first, so a failed read leaves an empty list and still calls ready.
    m_connections.clear();
    m_known.clear();
    if (!read.ok()) {
        if (ready)
            ready();
        return read;
    }
    XmlRows rows = read.value;
    const QList<LegacySecret> legacy = TakeLegacyDatabasePasswords(rows, cipherKey, codePage);
    for (const QStringList &row : std::as_const(rows)) {
        TDbConnection c = TDbConnection::fromRow(row);
        // A row with a password in the file counts as known and is not asked of the store.
        const bool fromFile = !c.password.isEmpty();
        m_connections.append(c);
        m_known.append(fromFile);
    }
    if (!legacy.isEmpty()) {
        // The file is rewritten without the old passwords only once the
        // store holds every one of them.
        auto pending = std::make_shared<QList<LegacySecret>>(legacy);
        // next holds a function that re-invokes itself from each write's callback, so the old
        // secrets are written strictly one after another. It captures its own holder, a cycle
        // broken by setting *next to null at the end or on failure.
        auto next = std::make_shared<std::function<void()>>();
        std::weak_ptr<bool> alive = m_alive;
        *next = [this, alive, pending, next] {
            if (alive.expired() || !*alive.lock())
                return;
            if (pending->isEmpty()) {
                // All secrets are stored: the file is rewritten, and a failure is reported through
                // storeError.
                const SaveResult saved = write();
                if (!saved.ok && storeError)
                    storeError(saved.error);
                *next = nullptr;  // ends the self-reference
                return;
            }
            const LegacySecret secret = pending->takeFirst();
            m_store.write(secret.key, secret.secret, [this, alive, next, pending, secret](const SecretResult &result) {
                // On a failed write, this secret and all remaining ones go into SessionPasswords
                // even if the list is gone, so they stay usable for this run. The chain stops, and
                // the file keeps its old form.
                if (!result.ok()) {
                    // The file keeps the old form; this run keeps the
                    // passwords, should the list be written meanwhile.
                    SessionPasswords().insert(secret.key, secret.secret);
                    for (const LegacySecret &rest : std::as_const(*pending))
                        SessionPasswords().insert(rest.key, rest.secret);
                    *next = nullptr;
                    if (alive.expired() || !*alive.lock())
                        return;
                    if (storeError)
                        storeError(result.error);
                    if (!KeyringWarningGiven()) {
                        KeyringWarningGiven() = true;
                        if (noKeyring)
                            noKeyring(result.error);
                    }
                    return;
                }
                if (alive.expired() || !*alive.lock())
                    return;
                if (*next)
                    (*next)();
            });
        };
        (*next)();
    }
    // Runs at once without waiting for the legacy chain. readPasswords alone decides when ready is
    // called.
    readPasswords(std::move(ready));
    return read;
}

void TDatabaseList::readPasswords(std::function<void()> ready)
{
    // waiting counts outstanding answers, and finish is shared so that only the last answer calls
    // ready.
    auto waiting = std::make_shared<int>(0);
    auto finish = std::make_shared<std::function<void()>>(std::move(ready));
    std::weak_ptr<bool> alive = m_alive;
    QList<int> unknown;
    for (int i = 0; i < count(); ++i) {
        if (!m_known.at(i))
            unknown.append(i);
    }
    // With no unknown row, ready runs synchronously before load returns.
    if (unknown.isEmpty()) {
        if (*finish)
            (*finish)();
        return;
    }
    *waiting = int(unknown.size());
    auto moved = std::make_shared<QStringList>();
    // waiting is set before any request, so a synchronous answer cannot reach zero early. Rows
    // sharing a key each send a request: the first answer fills them all, and later ones only
    // decrement the count.
    for (int i : unknown) {
        const QString key = m_connections.at(i).secretKey();
        auto done = [this, alive, key, waiting, finish, moved](const SecretResult &result) {
            if (alive.expired() || !*alive.lock())
                return;
            // Rows may have changed meanwhile: the answer goes to the rows
            // that still have this key and are not known yet.
            QString password = result.ok() ? result.secret : SessionPasswords().value(key);
            // A store miss falls back to the session copy, or else to the empty string.
            for (int row = 0; row < count(); ++row) {
                if (!m_known.at(row) && m_connections.at(row).secretKey() == key) {
                    m_connections[row].password = password;
                    m_known[row] = true;
                }
            }
            if (--*waiting != 0)
                return;
            // Old entries go once every row that needed one has its own.
            for (const QString &old : std::as_const(*moved)) {
                // moved holds old keys whose secret was copied to a row's own key. Each is removed
                // from the store only when no current row has that key.
                if (std::ranges::none_of(m_connections, [&old](const TDbConnection &c) { return c.secretKey() == old; }))
                    m_store.remove(old, [](const SecretResult &) {});
            }
            if (*finish)
                (*finish)();
        };
        // A session password skips the store: the NotFound answer makes done read it from
        // SessionPasswords.
        if (SessionPasswords().contains(key))
            done({SecretResult::Status::NotFound, {}, {}});
        else
            readSecret(m_connections.at(i), moved, done);
    }
}

void TDatabaseList::readSecret(const TDbConnection &connection, std::shared_ptr<QStringList> moved,
                               SecretStore::Done done)
{
    const QString key = connection.secretKey();
    const QString legacy = LegacyDatabaseSecretKey(connection.row());
    std::weak_ptr<bool> alive = m_alive;
    m_store.read(key, [this, alive, key, legacy, moved, done](const SecretResult &result) {
        // Only NotFound tries the old key. A found secret, an error, an old key equal to the new
        // one, or a destroyed list all return the first answer.
        if (result.status != SecretResult::Status::NotFound || legacy == key || alive.expired() || !*alive.lock())
            return done(result);
        // Earlier versions kept the password under a key that other rows
        // could share; it moves to the row's own key.
        m_store.read(legacy, [this, alive, key, legacy, moved, done, result](const SecretResult &old) {
            // If the old read fails, the original NotFound is reported. Otherwise the old secret
            // is returned even if copying it fails, but only a successful copy lists the old key
            // for removal.
            if (!old.ok() || alive.expired() || !*alive.lock())
                return done(result);
            m_store.write(key, old.secret, [legacy, moved, done, old](const SecretResult &written) {
                if (written.ok() && moved && !moved->contains(legacy))
                    moved->append(legacy);
                done(old);
            });
        });
    });
}

SaveResult TDatabaseList::write()
{
    if (m_file.path().isEmpty())
        return SaveResult::failure(QStringLiteral("There is no user data folder to keep the database list in."));
    XmlRows rows;
    for (const TDbConnection &c : std::as_const(m_connections))
        rows.append(c.row());  // the writer leaves every password out
    return m_file.save(rows);
}

void TDatabaseList::storePassword(const TDbConnection &connection, const QString &oldKey)
{
    const QString key = connection.secretKey();
    // When an edit changed the key, the old key's entry is dropped unless another row with a
    // password still uses it.
    if (!oldKey.isEmpty() && oldKey != key)
        forgetKeyIfUnused(oldKey);
    // An empty password stores nothing, and its key is forgotten if no other row uses it.
    if (connection.password.isEmpty()) {
        forgetKeyIfUnused(key);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    const QString password = connection.password;
    // A successful write removes any session copy. A failure keeps the password in
    // SessionPasswords and shows the keyring warning once.
    m_store.write(key, password, [this, alive, key, password](const SecretResult &result) {
        if (result.ok()) {
            SessionPasswords().remove(key);
            return;
        }
        SessionPasswords().insert(key, password);  // for this run only
        if (alive.expired() || !*alive.lock())
            return;
        if (!KeyringWarningGiven()) {
            KeyringWarningGiven() = true;
            if (noKeyring)
                noKeyring(result.error);
        }
    });
}

void TDatabaseList::forgetKeyIfUnused(const QString &key)
{
    // Another row with this key and a non-empty password keeps the entry alive.
    for (const TDbConnection &c : std::as_const(m_connections)) {
        if (c.secretKey() == key && !c.password.isEmpty())
            return;
    }
    SessionPasswords().remove(key);
    std::weak_ptr<bool> alive = m_alive;
    m_store.remove(key, [this, alive](const SecretResult &result) {
        // An Unavailable store stays silent, and so does a destroyed list; other failures go to
        // storeError.
        if (!result.ok() && result.status != SecretResult::Status::Unavailable && !alive.expired() && *alive.lock()
            && storeError)
            storeError(result.error);
    });
}

SaveResult TDatabaseList::add(const TDbConnection &connection)
{
    // A new connection's password counts as known. The file is written before the store, and the
    // returned result covers only the file write; store errors arrive later through the callbacks.
    m_connections.append(connection);
    m_known.append(true);
    const SaveResult saved = write();
    storePassword(connection, {});
    return saved;
}

SaveResult TDatabaseList::replace(int index, const TDbConnection &connection)
{
    if (index < 0 || index >= count())
        return SaveResult::success();
    // The old key is read before the row is overwritten, so storePassword can forget it if it
    // changed.
    const QString oldKey = m_connections.at(index).secretKey();
    m_connections[index] = connection;
    m_known[index] = true;
    const SaveResult saved = write();
    storePassword(connection, oldKey);
    return saved;
}

SaveResult TDatabaseList::remove(QList<int> indexes)
{
    // Sorted descending without duplicates, as in the bug list. Keys are collected as rows go and
    // forgotten after the write, each only if no remaining row still uses it.
    std::ranges::sort(indexes, std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QStringList keys;
    for (int index : std::as_const(indexes)) {
        if (index < 0 || index >= count())
            continue;
        keys << m_connections.at(index).secretKey();
        m_connections.removeAt(index);
        m_known.removeAt(index);
    }
    if (keys.isEmpty())
        return SaveResult::success();
    const SaveResult saved = write();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys))
        forgetKeyIfUnused(key);
    return saved;
}

void TDatabaseList::withPassword(int index, std::function<void(const TDbConnection &)> done)
{
    if (index < 0 || index >= count())
        return;
    // A known row answers synchronously. Otherwise done runs later, and never if the list is
    // destroyed first or no row has the key any more.
    if (m_known.at(index))
        return done(m_connections.at(index));
    const QString key = m_connections.at(index).secretKey();
    std::weak_ptr<bool> alive = m_alive;
    readSecret(m_connections.at(index), nullptr, [this, alive, key, done = std::move(done)](const SecretResult &result) {
        if (alive.expired() || !*alive.lock())
            return;
        const QString password = result.ok() ? result.secret : SessionPasswords().value(key);
        for (int row = 0; row < count(); ++row) {
            if (m_connections.at(row).secretKey() == key && !m_known.at(row)) {
                m_connections[row].password = password;
                m_known[row] = true;
            }
        }
        // Answers with the first row holding the key, which can differ from index if the rows
        // changed meanwhile.
        for (int row = 0; row < count(); ++row) {
            if (m_connections.at(row).secretKey() == key)
                return done(m_connections.at(row));
        }
    });
}

SaveResult TDatabaseList::exportTo(const QString &path) const
{
    // Exports the rows in memory; a password not yet read from the store is empty in them.
    XmlRows rows;
    for (const TDbConnection &c : m_connections)
        rows.append(c.row());
    return WriteXmlList(XmlListKind::Databases, path, rows);
}

}  // namespace kx::tasks
