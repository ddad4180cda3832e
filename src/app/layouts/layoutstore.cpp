/*
 * Keeps the named layouts and the user's keys in one INI file through kx::IniFile. Every read
 * opens the file afresh, and every change goes through Update, which hands the whole map to a
 * callback and writes the result back. The layout names are one list under a single key. Each
 * layout's bytes sit under its percent-encoded name, and each key is its own entry under the
 * shortcut prefix, named by command id.
 */
#include "app/layouts/layoutstore.h"

#include <QUrl>

namespace {

const QString kNames = QStringLiteral("Toolbars/LayoutNames");
// The trailing slash puts each layout and shortcut in a group, with the encoded name or the
// command id appended after it.
const QString kLayouts = QStringLiteral("Toolbars/Layouts/");
const QString kShortcuts = QStringLiteral("Toolbars/Shortcuts/");

} // namespace

TLayoutStore::TLayoutStore(QString file) : m_file(std::move(file))
{
    // An explicit file, named from the folder of this moment.
    if (m_file.isEmpty())
        m_file = kx::RegistryFilePath();
}

// Percent-encoding turns "/" into "%2F" and "\" into "%5C", so the name "A/B" becomes the single
// key "A%2FB" rather than a group "A" holding "B"; spaces become "%20" too.
QString TLayoutStore::KeyOf(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString TLayoutStore::NameOf(const QString &key)
{
    // The encoded key holds only ASCII, so Latin-1 loses nothing on the way back.
    return QUrl::fromPercentEncoding(key.toLatin1());
}

QString TLayoutStore::ReadError() const
{
    return kx::IniFile(m_file).read().error;
}

QVariantMap TLayoutStore::Values() const
{
    // An unreadable file gives nothing; it was reported when the program started.
    return kx::IniFile(m_file).read().value;
}

QString TLayoutStore::Update(const std::function<void(QVariantMap &values)> &change, Change kind)
{
    return kx::IniFile(m_file).update(change, kind).error;
}

QStringList TLayoutStore::LayoutNames() const
{
    return Values().value(kNames).toStringList();
}

std::optional<QByteArray> TLayoutStore::Layout(const QString &name) const
{
    const QVariant value = Values().value(kLayouts + KeyOf(name));
    // A name that was never saved gives nullopt, which keeps it apart from a layout stored as
    // empty bytes.
    if (!value.isValid())
        return std::nullopt;
    return value.toByteArray();
}

QString TLayoutStore::SaveLayout(const QString &name, const QByteArray &state, Change change)
{
    if (name.isEmpty())
        return QStringLiteral("A layout needs a name.");
    return Update([&](QVariantMap &values) {
        QStringList names = values.value(kNames).toStringList();
        // The name is appended only when it is missing, so a resave keeps its first position in
        // the list.
        if (!names.contains(name))
            names << name;
        values.insert(kNames, names);
        values.insert(kLayouts + KeyOf(name), state);
    }, change);
}

QString TLayoutStore::DeleteLayout(const QString &name)
{
    return Update([&](QVariantMap &values) {
        QStringList names = values.value(kNames).toStringList();
        names.removeAll(name);
        values.insert(kNames, names);
        values.remove(kLayouts + KeyOf(name));
    }, Change::ByUser);
}

QHash<QString, QString> TLayoutStore::Shortcuts() const
{
    const QVariantMap values = Values();
    QHash<QString, QString> keys;
    // QVariantMap is sorted, so every key with the prefix follows lowerBound in one run; the loop
    // stops at the first key outside it.
    for (auto it = values.lowerBound(kShortcuts); it != values.cend() && it.key().startsWith(kShortcuts); ++it) {
        const QString id = it.key().mid(kShortcuts.size());
        // An id holding "/" lies in a deeper group and is not a command's key.
        if (!id.contains(QLatin1Char('/')))
            keys.insert(id, it.value().toString());
    }
    return keys;
}

QString TLayoutStore::SaveShortcuts(const QHash<QString, QString> &keys, Change change)
{
    return Update([&](QVariantMap &values) {
        // Every stored shortcut is erased first, so a command absent from `keys` has no stored key
        // afterwards.
        for (auto it = values.lowerBound(kShortcuts); it != values.end() && it.key().startsWith(kShortcuts);)
            it = values.erase(it);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            values.insert(kShortcuts + it.key(), it.value());
    }, change);
}
