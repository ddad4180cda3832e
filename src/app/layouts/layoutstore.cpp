#include "app/layouts/layoutstore.h"

#include "services/appfolders.h"

#include <QSettings>
#include <QUrl>

namespace {

const QString kGroup = QStringLiteral("Toolbars");
const QString kNames = QStringLiteral("Toolbars/LayoutNames");

QString Result(const QSettings &settings)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("The desktop layouts could not be written to %1.").arg(settings.fileName());
    case QSettings::FormatError:
        break;
    }
    return QStringLiteral("The desktop layout file %1 could not be read.").arg(settings.fileName());
}

} // namespace

TLayoutStore::TLayoutStore(QString file) : m_file(std::move(file))
{
    // An explicit file, read from the folder of this moment: QSettings would
    // keep the first folder it saw for the whole run.
    if (m_file.isEmpty())
        m_file = AppDataFolder() + QStringLiteral("Brentholm/Kestrix2007professional.conf");
}

QString TLayoutStore::KeyOf(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString TLayoutStore::NameOf(const QString &key)
{
    return QUrl::fromPercentEncoding(key.toLatin1());
}

QStringList TLayoutStore::LayoutNames() const
{
    const QSettings settings(m_file, QSettings::IniFormat);
    return settings.value(kNames).toStringList();
}

std::optional<QByteArray> TLayoutStore::Layout(const QString &name) const
{
    const QSettings settings(m_file, QSettings::IniFormat);
    const QVariant value = settings.value(kGroup + QStringLiteral("/Layouts/") + KeyOf(name));
    if (!value.isValid())
        return std::nullopt;
    return value.toByteArray();
}

QString TLayoutStore::SaveLayout(const QString &name, const QByteArray &state)
{
    if (name.isEmpty())
        return QStringLiteral("A layout needs a name.");
    QSettings settings(m_file, QSettings::IniFormat);
    QStringList names = settings.value(kNames).toStringList();
    if (!names.contains(name))
        names << name;
    settings.setValue(kNames, names);
    settings.setValue(kGroup + QStringLiteral("/Layouts/") + KeyOf(name), state);
    settings.sync();
    return Result(settings);
}

QString TLayoutStore::DeleteLayout(const QString &name)
{
    QSettings settings(m_file, QSettings::IniFormat);
    QStringList names = settings.value(kNames).toStringList();
    names.removeAll(name);
    settings.setValue(kNames, names);
    settings.remove(kGroup + QStringLiteral("/Layouts/") + KeyOf(name));
    settings.sync();
    return Result(settings);
}

QHash<QString, QString> TLayoutStore::Shortcuts() const
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(kGroup + QStringLiteral("/Shortcuts"));
    QHash<QString, QString> keys;
    for (const QString &id : settings.childKeys())
        keys.insert(id, settings.value(id).toString());
    return keys;
}

QString TLayoutStore::SaveShortcuts(const QHash<QString, QString> &keys)
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.remove(kGroup + QStringLiteral("/Shortcuts"));
    settings.beginGroup(kGroup + QStringLiteral("/Shortcuts"));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    settings.sync();
    return Result(settings);
}
