#pragma once
// A file in QSettings' INI form (the program's registry: desktop layouts,
// command keys, toolbar places), read and written whole through the checked
// reader and writer. QSettings on the file itself would read a device for
// ever, silently drop at its next write whatever it could not parse, and
// write without the checks of the durable writer.

#include "platform/fileresult.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kx {

// The registry file of the current user:
// $XDG_CONFIG_HOME/Brentholm/Kestrix2007professional.conf.
QString RegistryFilePath();

// The values of an INI file by QSettings key ("group/key"). Fails, naming
// `fileName`, for anything QSettings would not read back as it was written:
// an empty file, bytes that are not UTF-8 text, a line that is neither a
// section, a key with its value nor a comment, a value cut off inside its
// quotes or its "@Type(...)", or keys nested absurdly deep.
LoadResult<QVariantMap> ParseIniFile(const QByteArray &bytes, const QString &fileName);
// The file QSettings writes for these values.
LoadResult<QByteArray> SerializeIniFile(const QVariantMap &values);

class IniFile {
public:
    // A change the user asked for may replace a file that cannot be read (a
    // copy is kept first); one the program makes by itself may not.
    enum class Change { ByUser, Automatic };

    explicit IniFile(QString path);
    const QString &path() const { return m_path; }

    // The file's values as they are now; Missing when there is no file.
    LoadResult<QVariantMap> read() const;
    // Reads the file, applies `change` and writes the result. When the file
    // cannot be read, an automatic change leaves it untouched (and reports
    // nothing: it was reported when read); a user's change keeps a copy of it
    // (".bak") and writes the values `change` makes from none.
    SaveResult update(const std::function<void(QVariantMap &values)> &change, Change kind);

private:
    QString m_path;
};

}  // namespace kx
