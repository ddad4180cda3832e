/*
 * Keeps setting values in a hash keyed by control name and returns them converted to bool, int or
 * string; a second hash holds extra integers by key, read back as optional so that a missing key
 * can be told apart from zero.
 */
#pragma once
// The main window's view of the settings: typed reads by control name.

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class TMainSettings
{
public:
    bool Checked(const QString &control) const { return value(control).toBool(); }
    int ItemIndex(const QString &control) const { return value(control).toInt(); }
    QString Text(const QString &control) const { return value(control).toString(); }
    void Set(const QString &control, const QVariant &v) { m_values.insert(control, v); }

    std::optional<int> StoredInt(const QString &key) const
    {
        auto it = m_extra.find(key);
        if (it == m_extra.end())
            return std::nullopt;
        // A stored value that is not a number converts to 0, not nullopt.
        return it->toInt();
    }
    void SetStoredInt(const QString &key, int v) { m_extra.insert(key, v); }

private:
    QVariant value(const QString &control) const
    {
        auto it = m_values.find(control);
        if (it != m_values.end())
            return *it;
        // An unset rd_programstart_startpage reads as true; any other unset control gives an
        // invalid QVariant, so Checked is false, ItemIndex 0 and Text empty.
        if (control == QLatin1String("rd_programstart_startpage"))
            return true;
        return {};
    }
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariant> m_extra;
};
