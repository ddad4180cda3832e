#pragma once
// Where the desktop lives between runs: the named layouts (a main window's
// toolbar and panel arrangement), the list of their names and the keys the
// user gave commands. Kept in the program's registry file
// ($XDG_CONFIG_HOME/Brentholm/Kestrix2007professional.conf), group
// "Toolbars". A file that cannot be read is kept as it is: the program's own
// saves leave it alone, and the first change the user makes keeps a ".bak"
// copy before writing.

#include "platform/inifile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class TLayoutStore
{
public:
    using Change = kx::IniFile::Change;

    // The store of the current user; `file` for another place (tests).
    explicit TLayoutStore(QString file = QString());

    const QString &FileName() const { return m_file; }
    // Why the file cannot be read; empty when it can or does not exist.
    QString ReadError() const;

    // Layout names in the order they were first saved.
    QStringList LayoutNames() const;
    std::optional<QByteArray> Layout(const QString &name) const;
    // Saving under an existing name replaces that layout, in its place.
    // Both return what went wrong, empty when the store took it (or, for an
    // automatic save, left an unreadable file alone).
    QString SaveLayout(const QString &name, const QByteArray &state, Change change = Change::ByUser);
    QString DeleteLayout(const QString &name);

    // Keys the user chose, by command id: the portable key text, empty for
    // "no key". Commands that keep their default key are not listed.
    QHash<QString, QString> Shortcuts() const;
    QString SaveShortcuts(const QHash<QString, QString> &keys, Change change = Change::ByUser);

    // A layout name as one key of the store: "/" and "\" would open groups.
    static QString KeyOf(const QString &name);
    static QString NameOf(const QString &key);

private:
    QVariantMap Values() const;
    QString Update(const std::function<void(QVariantMap &values)> &change, Change kind);

    QString m_file;
};
