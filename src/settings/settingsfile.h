#pragma once

#include "platform/fileresult.h"
#include "settings/settingsdata.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

// The user's application-data folder (GenericConfigLocation), without a trailing separator.
QString AppDataFolder();

// "kestrix2007_5_2.xml", always directly in the application-data folder.
QString SettingsFilePath();

struct PlacementRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PlacementRect &, const PlacementRect &) = default;
};

// The main window's placement as the settings file keeps it.
struct WindowPlacement {
    bool present = false;  // the file held a placement
    int showCmd = 1;
    int flags = 0;
    int pixelsPerInch = 96;
    PlacementRect minMaxPos;
    PlacementRect normPos;
    // When valid, MinMaxPos and NormPos are also written under names carrying
    // this screen size, beside the ones read for other screens.
    QSize screen;
    QList<QPair<QString, QString>> screenEntries;  // as read, e.g. "NormPos_1920x1080_"

    // The positions stored for that screen size, when the file has them.
    std::optional<PlacementRect> minMaxPosFor(QSize screenSize) const;
    std::optional<PlacementRect> normPosFor(QSize screenSize) const;
};

// Everything the settings file holds.
struct SettingsSnapshot {
    SettingsData values;
    int formVersion = 0;
    WindowPlacement placement;
    // The stored value "LastProjectIdx": project index + 1, 0 for none.
    std::optional<int> lastProjectIdx;
    // Text entries of "MainForm" this program does not know; written back as read.
    QList<QPair<QString, QString>> otherEntries;

    int lastProjectIndex() const { return lastProjectIdx ? *lastProjectIdx - 1 : -1; }
    void setLastProjectIndex(int index) { lastProjectIdx = index < 0 ? 0 : index + 1; }
};

struct SettingsReadResult : LoadResult<SettingsSnapshot> {
    // Single entries that did not convert; those settings kept their values.
    QStringList warnings;
};

// Parses a whole settings file. A file that is not well-formed or has no
// "Configuration"/"MainForm" fails as a whole; the snapshot then holds defaults.
SettingsReadResult ParseSettings(const QByteArray &bytes, const QString &fileName = QString());
QByteArray SerializeSettings(const SettingsSnapshot &snapshot);

// The scrambled form of "LastProjectIdx" and back.
QString ScrambleLastProjectIdx(int storedValue);
std::optional<int> UnscrambleLastProjectIdx(QStringView text);

// The settings file of one run: read once, written on Apply and at close.
class SettingsFile {
public:
    explicit SettingsFile(QString path = SettingsFilePath());

    // Reads the file into a new snapshot and takes it only on success. On a
    // failure the first-run values stay, the error is returned for the caller
    // to show once, and the file is copied aside before it is next written.
    SettingsReadResult load();

    // Writes the snapshot atomically. After a failed load nothing is written
    // (and the file kept) while the settings still hold what they held then.
    SaveResult save();
    // Writes only when the file would differ from what was last read or
    // written; for program end, after the write at close.
    SaveResult saveIfChanged();

    SettingsSnapshot &snapshot() { return m_snapshot; }
    const SettingsSnapshot &snapshot() const { return m_snapshot; }
    SettingsData &values() { return m_snapshot.values; }
    const SettingsData &values() const { return m_snapshot.values; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    SettingsSnapshot m_snapshot;
    bool m_backUpBeforeWrite = false;
    std::optional<SettingsData> m_valuesAtFailedLoad;  // set while a failed load is not yet replaced
    QByteArray m_lastBytes;  // the file as last read or written
};

}  // namespace kx
