/*
 * Reads and writes the site list XML and keeps site passwords in the secret store, with an
 * in-memory fallback. Load reads the whole file and hands the bytes to ParseFtpSites, which turns
 * each child of the root into an FtpSite and deciphers any legacy password. Save serializes the
 * list, writes it atomically and first backs up a file whose last Load failed. FtpPasswords looks
 * in a process-wide session map before asking the store. MoveLegacyFtpPasswords chains a load, a
 * write to the store and a fresh load and save that empties the legacy attributes.
 */
#include "ftp/ftpsites.h"

#include "platform/safewrite.h"
#include "settings/textfiles.h"
#include "settings/xmltext.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>
#include <mutex>

QString FtpSiteSecretKey(const FtpSite &site)
{
    // The key combines name, user and host, so changing any of them leads to a different key and
    // the old entry is not found under it.
    return QStringLiteral("ftp/%1/%2@%3").arg(site.name, site.username, site.host);
}

QString PassiveText(bool passive) { return passive ? QStringLiteral("-1") : QStringLiteral("0"); }

bool ParsePassiveText(QStringView text, bool fallback)
{
    const QStringView t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    // Any other text is read as a whole number: "-1" and "2" are true, "0" is false, and "yes" or
    // "" give the fallback.
    bool ok = false;
    const qlonglong number = t.toLongLong(&ok);
    return ok ? number != 0 : fallback;
}

QString SecurityText(FtpSecurity security)
{
    return security == FtpSecurity::ExplicitTls ? QStringLiteral("tls") : QStringLiteral("none");
}

FtpSecurity ParseSecurityText(QStringView text)
{
    const QStringView t = text.trimmed();
    // Anything neither empty nor "none", such as "ssl" or "TLS", requires TLS.
    return t.isEmpty() || t.compare(u"none", Qt::CaseInsensitive) == 0 ? FtpSecurity::None : FtpSecurity::ExplicitTls;
}

std::optional<int> ParsePortText(QStringView text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // "0", "70000" and text that is not a number are all refused.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

kx::LoadResult<FtpSiteList> ParseFtpSites(const QByteArray &bytes, QStringView cipherKey, const kx::CodePage &codePage)
{
    kx::LoadResult<FtpSiteList> result;
    result.status = kx::LoadStatus::Ok;
    // An empty or blank file is a valid empty list with status Ok.
    if (bytes.trimmed().isEmpty())
        return result;
    FtpSiteList list;
    QXmlStreamReader reader(bytes);
    // The first start element is taken as the root whatever its name, and each child element
    // becomes one site.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            const QXmlStreamAttributes a = reader.attributes();
            FtpSite site;
            site.name = a.value(QLatin1StringView("name")).toString();
            site.username = a.value(QLatin1StringView("username")).toString();
            site.host = a.value(QLatin1StringView("host")).toString();
            // A missing or invalid port falls back to 21.
            site.port = ParsePortText(a.value(QLatin1StringView("port"))).value_or(21);
            site.passive = ParsePassiveText(a.value(QLatin1StringView("passive")), true);
            site.remoteDir = a.value(QLatin1StringView("remoteDir")).toString();
            site.security = ParseSecurityText(a.value(QLatin1StringView("security")));
            QString legacy = a.value(QLatin1StringView("password")).toString();
            if (!legacy.isEmpty()) {
                // A value that deciphers is used in memory and stays listed as legacy until it is
                // moved; one that does not is dropped from both.
                const std::optional<QString> plain = kx::DecipherLegacyPassword(legacy, cipherKey, codePage);
                if (plain)
                    site.password = *plain;
                else
                    legacy.clear(); // cannot be read: the user enters it again
            }
            list.sites.append(site);
            // legacyPasswords grows in step with sites, so index i of each describes the same
            // item.
            list.legacyPasswords.append(legacy);
            // Skips whatever an item contains, so the next read finds the following sibling.
            reader.skipCurrentElement();
        }
    }
    // Reads to the end, so that an error after the last item, such as a missing closing tag, is
    // still found.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    // A parse error discards every site read so far; only the error text is returned.
    if (reader.hasError()) {
        result.status = kx::LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be read (line %2: %3).")
                           .arg(QString::fromLatin1(FtpSitesFileName))
                           .arg(reader.lineNumber())
                           .arg(reader.errorString());
        return result;
    }
    result.value = std::move(list);
    return result;
}

QByteArray SerializeFtpSites(const QList<FtpSite> &sites, const QStringList &keptLegacy)
{
    // Written by hand: the writer's own declaration always names an encoding.
    QByteArray bytes("<?xml version=\"1.0\"?>\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("ftp"));
    for (qsizetype i = 0; i < sites.size(); ++i) {
        const FtpSite &site = sites[i];
        w.writeStartElement(QStringLiteral("item"));
        kx::WriteExactAttribute(w, QStringLiteral("name"), site.name);
        kx::WriteExactAttribute(w, QStringLiteral("username"), site.username);
        kx::WriteExactAttribute(w, QStringLiteral("host"), site.host);
        // keptLegacy.value(i) gives empty text past the end of the list, so a short or empty list
        // writes empty passwords.
        kx::WriteExactAttribute(w, QStringLiteral("password"), keptLegacy.value(i));
        w.writeAttribute(QStringLiteral("port"), QString::number(site.port));
        w.writeAttribute(QStringLiteral("passive"), PassiveText(site.passive));
        kx::WriteExactAttribute(w, QStringLiteral("remoteDir"), site.remoteDir);
        w.writeAttribute(QStringLiteral("security"), SecurityText(site.security));
        w.writeEndElement();
    }
    w.writeEndElement();
    buffer.write("\n");
    buffer.close();
    return bytes;
}

kx::LoadResult<FtpSiteList> FtpSiteFile::Load(QStringView cipherKey, const kx::CodePage &codePage)
{
    const kx::LoadResult<QByteArray> raw = kx::ReadWholeFile(m_path);
    kx::LoadResult<FtpSiteList> result;
    // A read error passes its status and text through unchanged.
    if (!raw.ok()) {
        result.status = raw.status;
        result.error = raw.error;
    } else {
        result = ParseFtpSites(raw.value, cipherKey, codePage);
    }
    // Remembered so that the next Save backs up the unreadable file before overwriting it.
    m_loadFailed = result.failed();
    return result;
}

kx::SaveResult FtpSiteFile::Save(const QList<FtpSite> &sites, const QStringList &keptLegacy)
{
    // If the backup fails nothing is written and the flag stays set, so the next Save tries the
    // backup again.
    if (m_loadFailed) {
        const kx::SaveResult backup = kx::BackUpUnreadableFile(m_path);
        if (!backup.ok)
            return backup;
        m_loadFailed = false;
    }
    return kx::WriteFileAtomically(m_path, SerializeFtpSites(sites, keptLegacy));
}

// ------------------------------------------------------------ passwords

namespace {

std::mutex g_sessionLock;
QHash<QString, QString> &SessionPasswords()
{
    // A function-local static shared by every FtpPasswords; it is only touched while g_sessionLock
    // is held.
    static QHash<QString, QString> passwords;
    return passwords;
}

} // namespace

void FtpPasswords::ForgetSessionPasswords()
{
    std::lock_guard guard(g_sessionLock);
    SessionPasswords().clear();
}

void FtpPasswords::Read(const FtpSite &site, std::function<void(const std::optional<QString> &)> done)
{
    const QString key = FtpSiteSecretKey(site);
    {
        std::lock_guard guard(g_sessionLock);
        const auto it = SessionPasswords().constFind(key);
        // A password kept for this session answers at once, without asking the store; done runs
        // while the lock is held.
        if (it != SessionPasswords().constEnd())
            return done(*it);
    }
    // The store's answer becomes the password, empty text for NotFound, or nullopt for any other
    // failure.
    m_store.read(key, [done = std::move(done)](const kx::SecretResult &result) {
        if (result.ok())
            done(result.secret);
        else if (result.status == kx::SecretResult::Status::NotFound)
            done(QString());
        else
            done(std::nullopt);
    });
}

void FtpPasswords::Write(const FtpSite &site, const QString &password, std::function<void(bool)> done)
{
    const QString key = FtpSiteSecretKey(site);
    // An empty password deletes the entry, and done reports true without waiting for the store to
    // confirm the removal.
    if (password.isEmpty()) {
        Remove(key);
        if (done)
            done(true);
        return;
    }
    m_store.write(key, password, [key, password, done = std::move(done)](const kx::SecretResult &result) {
        std::lock_guard guard(g_sessionLock);
        // Read looks in the session map first, so once the keyring holds the password a session
        // copy would hide later store values; on failure the password is kept in memory instead.
        if (result.ok())
            SessionPasswords().remove(key);
        else
            SessionPasswords().insert(key, password); // no keyring: this session only
        if (done)
            done(result.ok());
    });
}

void FtpPasswords::Remove(const QString &key)
{
    {
        std::lock_guard guard(g_sessionLock);
        // The session copy goes at once; the store's removal result is ignored.
        SessionPasswords().remove(key);
    }
    m_store.remove(key, [](const kx::SecretResult &) {});
}

void MoveLegacyFtpPasswords(const QString &path, QStringView cipherKey, const kx::CodePage &codePage,
                            kx::SecretStore &store, std::function<void(const QString &error)> done)
{
    FtpSiteFile file(path);
    const kx::LoadResult<FtpSiteList> read = file.Load(cipherKey, codePage);
    // A load that is neither ok nor failed ends with empty text, so it counts as nothing to move;
    // a failed load reports its error.
    if (!read.ok())
        return done(read.failed() ? read.error : QString());
    QList<kx::LegacySecret> secrets;
    for (qsizetype i = 0; i < read.value.sites.size(); ++i) {
        // Only items whose legacy password deciphered are still non-empty here, so their plain
        // values are what the store receives.
        if (!read.value.legacyPasswords[i].isEmpty())
            secrets.append({FtpSiteSecretKey(read.value.sites[i]), read.value.sites[i].password});
    }
    if (secrets.isEmpty())
        return done(QString());
    QStringList moved;
    for (const kx::LegacySecret &secret : secrets)
        moved.append(secret.key);
    // The key and code page are copied, so the callback does not depend on the views the caller
    // passed in.
    const QString key = cipherKey.toString();
    const kx::CodePage page = codePage;
    kx::StoreSecrets(store, std::move(secrets), [path, key, page, moved, done = std::move(done)](const kx::SecretResult &result) {
        if (!result.ok())
            return done(result.error);
        // Read again so that nothing changed meanwhile is lost; only the
        // values now in the store leave the file.
        FtpSiteFile again(path);
        // The file is read again rather than reusing the first load, so edits made while the store
        // was busy survive.
        const kx::LoadResult<FtpSiteList> now = again.Load(key, page);
        if (!now.ok())
            return done(now.error);
        QStringList kept = now.value.legacyPasswords;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Only passwords whose site key was sent to the store are cleared; a legacy value of a
            // site added or renamed meanwhile stays in the file.
            if (moved.contains(FtpSiteSecretKey(now.value.sites[i])))
                kept[i].clear();
        }
        const kx::SaveResult saved = again.Save(now.value.sites, kept);
        // done gets empty text when the rewrite succeeds, else the save error.
        done(saved.ok ? QString() : saved.error);
    });
}
