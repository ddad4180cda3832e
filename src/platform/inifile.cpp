/*
 * Reads and writes INI settings files whole, and lets QSettings touch only a private temporary
 * copy. ParseIniFile first checks the raw bytes line by line through LineProblem and its helpers.
 * Only text that passes is handed to QSettings, so a file QSettings would partly drop fails as a
 * whole instead. SerializeIniFile works the other way: QSettings writes a scratch file and its
 * bytes are returned. IniFile::update chains the read, the caller's change, serialization and
 * WriteFileAtomically, and first keeps a copy of an unreadable file when the user asked for the
 * change.
 */
#include "platform/inifile.h"

#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace kx {

namespace {

// Far beyond the three levels the program writes; QSettings would take any
// depth, and a file nested thousands deep is damage, not settings.
constexpr int kMaxKeyDepth = 64;

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Counts the run of trailing backslashes. An odd run ends in a continuation and an even run is
// pairs of escaped backslashes. One trailing backslash continues the line, two do not, three do.
bool EndsInLineContinuation(QStringView text)
{
    qsizetype backslashes = 0;
    for (qsizetype i = text.size() - 1; i >= 0 && text[i] == u'\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

// Whether a value stops inside a quoted part.
bool QuoteLeftOpen(QStringView value)
{
    bool quoted = false;
    // The character after a backslash is skipped, so an escaped quote never toggles the state. For
    // "a\"b" the first quote opens, the escaped one is skipped and the last one closes, giving
    // false. For "ab (quote left open) the result is true.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u'"')
            quoted = !quoted;
    }
    return quoted;
}

// "@ByteArray(...)", "@Variant(...)" and the like must be closed.
bool TypedValueLeftOpen(QStringView value)
{
    // A value wrapped whole in quotes is judged by what is inside the quotes.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.sliced(1, value.size() - 2);
    if (!value.startsWith(u'@') || value.startsWith(u"@@"))
        return false;
    const qsizetype open = value.indexOf(u'(');
    // The type name between '@' and '(' must be at least one character, all letters. So
    // "@ByteArray(ab" is cut off, while "@(ab" and "@1x(ab" are not treated as typed values at
    // all.
    if (open < 2)
        return false;
    for (qsizetype i = 1; i < open; ++i) {
        if (!value[i].isLetter())
            return false;
    }
    return !value.endsWith(u')');
}

// Empty when every line is a section, a key with its value or a comment.
QString LineProblem(QStringView text)
{
    // sectionDepth is the group depth of the current section, added to each key below it.
    // continued marks lines that only carry on a value from the line before, and those lines are
    // not checked.
    int sectionDepth = 0;
    bool continued = false;
    qsizetype number = 0;
    for (QStringView line : text.tokenize(u'\n')) {
        ++number;
        // Lines ending in CRLF are judged without the CR.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (continued) {
            continued = EndsInLineContinuation(line);
            continue;
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[')) {
            // The only ']' must be the last character, so "[a]b" and "[a]]" both fail.
            if (!trimmed.endsWith(u']') || trimmed.indexOf(u']') != trimmed.size() - 1)
                return QStringLiteral("line %1 is an unclosed section name").arg(number);
            // Depth counts the '/'-separated levels, so "[a/b]" gives 2.
            sectionDepth = int(trimmed.count(u'/')) + 1;
            if (sectionDepth > kMaxKeyDepth)
                return QStringLiteral("line %1 nests groups more than %2 deep").arg(number).arg(kMaxKeyDepth);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.first(equals).trimmed().isEmpty())
            return QStringLiteral("line %1 is neither a section, a key with its value nor a comment").arg(number);
        // Under "[a/b]" a key "c/d" reaches 2 + 1 + 1 = 4 levels, checked against kMaxKeyDepth.
        if (sectionDepth + line.first(equals).count(u'/') + 1 > kMaxKeyDepth)
            return QStringLiteral("line %1 nests groups more than %2 deep").arg(number).arg(kMaxKeyDepth);
        const QStringView value = line.sliced(equals + 1).trimmed();
        if (EndsInLineContinuation(value)) {
            continued = true;
            continue;
        }
        if (QuoteLeftOpen(value) || TypedValueLeftOpen(value))
            return QStringLiteral("the value on line %1 is cut off").arg(number);
    }
    // The last line asked for a continuation that never came.
    if (continued)
        return QStringLiteral("the file ends inside a value");
    return {};
}

LoadResult<QVariantMap> Failed(const QString &fileName, const QString &why)
{
    LoadResult<QVariantMap> result;
    result.status = LoadStatus::Failed;
    result.error = QStringLiteral("Cannot read \"%1\": %2.").arg(fileName, why);
    return result;
}

}  // namespace

QString RegistryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brentholm/Kestrix2007professional.conf");
}

LoadResult<QVariantMap> ParseIniFile(const QByteArray &bytes, const QString &fileName)
{
    QByteArrayView body(bytes);
    // The BOM is skipped only for these checks; the copy QSettings reads gets the original bytes.
    if (body.startsWith(kUtf8Bom))
        body = body.sliced(kUtf8Bom.size());
    if (body.trimmed().isEmpty())
        return Failed(fileName, QStringLiteral("it is empty"));
    if (body.contains('\0'))
        return Failed(fileName, QStringLiteral("it holds binary data, not text"));
    // Stateless decoding reports a multibyte sequence cut off at the end as an error instead of
    // keeping it for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return Failed(fileName, QStringLiteral("it is not UTF-8 text"));
    if (const QString why = LineProblem(text); !why.isEmpty())
        return Failed(fileName, why);

    // The text is sound: QSettings reads it from a private copy, so its own
    // reading of values applies.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("read.conf"));
    // The scratch folder and the copy in it are removed when scratch goes out of scope at return.
    if (!scratch.isValid() || !WriteWholeFile(copy, bytes).isEmpty())
        return Failed(fileName, QStringLiteral("no temporary copy could be made to read it"));
    const QSettings settings(copy, QSettings::IniFormat);
    LoadResult<QVariantMap> result;
    // All keys are copied before the status is checked. On a format error the partly filled map is
    // dropped with the Failed result.
    for (const QString &key : settings.allKeys())
        result.value.insert(key, settings.value(key));
    if (settings.status() != QSettings::NoError)
        return Failed(fileName, QStringLiteral("it is not in the form of a settings file"));
    result.status = LoadStatus::Ok;
    return result;
}

LoadResult<QByteArray> SerializeIniFile(const QVariantMap &values)
{
    LoadResult<QByteArray> result;
    result.status = LoadStatus::Failed;
    QTemporaryDir scratch;
    // The QSettings object lives in its own block so it is gone before the scratch file is read
    // back.
    const QString copy = scratch.filePath(QStringLiteral("write.conf"));
    if (!scratch.isValid()) {
        result.error = QStringLiteral("No temporary folder could be made to write the settings.");
        return result;
    }
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        // sync writes the file now, so status() reports a write error here rather than at
        // destruction.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            result.error = QStringLiteral("The settings could not be put in their written form.");
            return result;
        }
    }
    // The scratch file is read through ReadWholeFile, so it is held to the same size limit as any
    // stored settings file.
    const LoadResult<QByteArray> written = ReadWholeFile(copy);
    if (written.failed()) {
        result.error = written.error;
        return result;
    }
    // An empty file reads as a damaged one; a file without values says so.
    result.value = written.value.trimmed().isEmpty() ? QByteArray("[General]\n") : written.value;
    result.status = LoadStatus::Ok;
    return result;
}

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

LoadResult<QVariantMap> IniFile::read() const
{
    // Missing and Failed are passed on as they are, without parsing.
    const LoadResult<QByteArray> raw = ReadWholeFile(m_path);
    if (!raw.ok()) {
        LoadResult<QVariantMap> result;
        result.status = raw.status;
        result.error = raw.error;
        return result;
    }
    return ParseIniFile(raw.value, m_path);
}

SaveResult IniFile::update(const std::function<void(QVariantMap &values)> &change, Change kind)
{
    // A missing file is not failed(): change then starts from an empty map and the file is
    // created.
    LoadResult<QVariantMap> current = read();
    if (current.failed()) {
        // An automatic change never replaces an unreadable file and reports success without
        // writing.
        if (kind == Change::Automatic)
            return SaveResult::success();
        const SaveResult backup = BackUpUnreadableFile(m_path);
        if (!backup.ok)
            return backup;
        // Once the copy is kept, the unreadable contents are dropped and change starts from an
        // empty map.
        current.value.clear();
    }
    QVariantMap values = std::move(current.value);
    change(values);
    const LoadResult<QByteArray> bytes = SerializeIniFile(values);
    if (!bytes.ok())
        return SaveResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(m_path, bytes.error));
    // WriteFileAtomically needs the target folder to exist, so it is created first, for example on
    // the first save into a fresh config folder.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return SaveResult::failure(
            QStringLiteral("Cannot write \"%1\": the folder \"%2\" cannot be created.").arg(m_path, folder));
    return WriteFileAtomically(m_path, bytes.value);
}

}  // namespace kx
