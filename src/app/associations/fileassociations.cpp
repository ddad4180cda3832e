/*
 * Reads and rewrites the per-user association files: the mimeapps.list choice, this program's
 * desktop entry, and a MIME package for extensions the MIME database does not know. mimeapps.list
 * is handled as raw lines through TLines, GroupRange and EditGroup, which change only the one key
 * being edited and keep every other line as read. TFileAssociations maps extensions to types with
 * QMimeDatabase. Its Apply method turns the dialog's choices into per-type SetDefault or Withdraw
 * edits, then writes the entry and the package before the list that names them, running
 * update-mime-database when the package changed. Failures are collected as messages rather than
 * stopping the run.
 */
#include "app/associations/fileassociations.h"

#include "services/appfolders.h"
#include "platform/safewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <functional>

namespace {

// Group names as they stand between the brackets of mimeapps.list, compared as raw bytes.
const QByteArray kDefaultGroup = "Default Applications";
const QByteArray kAddedGroup = "Added Associations";
// Made-up types for unknown extensions start with this prefix, and IsOwnType recognises them by it
// alone.
const QString kOwnTypePrefix = QStringLiteral("text/x-kestrix-");

// ---------------------------------------------------------------- mimeapps.list lines

// The file as lines, each without its "\n" (a "\r" before it stays part of
// the line), so that lines nobody touches are written back as they were.
struct TLines
{
    QList<QByteArray> lines;
    // Stays true for empty text, so lines appended to an empty file end with a break.
    bool endsWithBreak = true;
    QByteArray crOfNewLines;  // "\r" when the file's lines end with CR LF

    explicit TLines(const QByteArray &text)
    {
        if (text.isEmpty())
            return;
        // Splitting text that ends in a break leaves an empty last element, which is dropped so it
        // is not taken for a blank line: "a\nb\n" gives {"a", "b"} with endsWithBreak true.
        lines = text.split('\n');
        endsWithBreak = text.endsWith('\n');
        if (endsWithBreak)
            lines.removeLast();
        // The line ending of the whole file is judged from the first line alone and is used for
        // every line this code adds.
        if (!lines.isEmpty() && lines.first().endsWith('\r'))
            crOfNewLines = "\r";
    }

    QByteArray Text() const
    {
        QByteArray text = lines.join('\n');
        // A file with no lines stays empty rather than becoming a lone break.
        if (!lines.isEmpty() && endsWithBreak)
            text += '\n';
        return text;
    }
};

// Any line whose trimmed form starts with "[" and ends with "]" counts as a header; the name keeps
// any inner spaces, so "[ A ]" gives " A ".
bool IsGroupHeader(const QByteArray &line, QByteArray *name = nullptr)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('[') || !trimmed.endsWith(']'))
        return false;
    if (name)
        *name = trimmed.mid(1, trimmed.size() - 2);
    return true;
}

// The key of a "key=value" line; empty for comments and other lines.
QByteArray KeyOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return {};
    // The test equals > 0 turns lines starting with "=" into an empty key, just like lines with no
    // "=", so neither matches a type.
    const qsizetype equals = trimmed.indexOf('=');
    return equals > 0 ? trimmed.left(equals).trimmed() : QByteArray();
}

QStringList ValuesOf(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    QStringList values;
    // Pieces are split on ";" with empty ones dropped, so "t=a.desktop;;b.desktop;" gives
    // {a.desktop, b.desktop}, and the trailing ";" adds nothing.
    for (const QString &value : QString::fromUtf8(line.mid(equals + 1)).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        values << value.trimmed();
    return values;
}

// Lines [first, end) of a group's body; first = -1 when the group is missing.
std::pair<qsizetype, qsizetype> GroupRange(const TLines &file, const QByteArray &group)
{
    // Only the first header with the name is used; its body runs to the next header or the end of
    // the file, with blank and comment lines included.
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        QByteArray name;
        if (!IsGroupHeader(file.lines[i], &name) || name != group)
            continue;
        qsizetype end = i + 1;
        while (end < file.lines.size() && !IsGroupHeader(file.lines[end]))
            ++end;
        return {i + 1, end};
    }
    return {-1, -1};
}

QByteArray EntryLine(const QString &mimeType, const QStringList &applications, const QByteArray &cr)
{
    // The value list always ends in ";", and cr goes before the break that Text adds, so a line
    // added to a CR LF file keeps that ending.
    return mimeType.toUtf8() + '=' + applications.join(QLatin1Char(';')).toUtf8() + ';' + cr;
}

QByteArray CrOf(const QByteArray &line)
{
    return line.endsWith('\r') ? QByteArray("\r") : QByteArray();
}

// Changes the applications of one type in one group by `edit`; returns the
// new text. A line that ends up empty is removed; a missing line is added at
// the end of its group (which is added at the end when missing) only when
// `edit` gives it applications.
QByteArray EditGroup(const QByteArray &text, const QByteArray &group, const QString &mimeType,
                     const std::function<QStringList(QStringList)> &edit)
{
    TLines file(text);
    const QByteArray key = mimeType.toUtf8();
    auto [first, end] = GroupRange(file, group);
    bool found = false;
    // A key stands once in a group; should it stand twice, the first counts.
    for (qsizetype i = first; first >= 0 && i < end && !found; ++i) {
        if (KeyOf(file.lines[i]) != key)
            continue;
        found = true;
        const QStringList before = ValuesOf(file.lines[i]);
        const QStringList after = edit(before);
        if (after == before)
            return text;  // unchanged: the line stays as it is written
        if (after.isEmpty())
            file.lines.removeAt(i);
        else
            file.lines[i] = EntryLine(mimeType, after, CrOf(file.lines[i]));
    }
    if (found)
        return file.Text();
    // With no existing line, edit is given an empty list: SetDefault's lambdas then return
    // {desktopId}, while Withdraw's returns nothing, which leaves the text untouched.
    const QStringList added = edit({});
    if (added.isEmpty())
        return text;
    const QByteArray line = EntryLine(mimeType, added, file.crOfNewLines);
    if (first < 0) {
        // A missing group is preceded by a blank separator line, unless the file is empty or
        // already ends with a blank line.
        if (!file.lines.isEmpty() && !file.lines.last().trimmed().isEmpty())
            file.lines.append(file.crOfNewLines);
        file.lines.append('[' + group + ']' + file.crOfNewLines);
        file.lines.append(line);
        // The new line is now last, so the text must end with a break even when the file did not.
        file.endsWithBreak = true;
    } else {
        // After the group's last entry, before the blank lines that part it from the next.
        qsizetype at = end;
        // For the lines "[A]", "k=v", "", "[B]", end is the index of "[B]"; at steps back over the
        // blank line, so the insert lands right after "k=v".
        while (at > first && file.lines[at - 1].trimmed().isEmpty())
            --at;
        file.lines.insert(at, line);
        // Landing as the very last line means the old file may have had no final break, so one is
        // forced to terminate the new line.
        if (at == file.lines.size() - 1)
            file.endsWithBreak = true;
    }
    return file.Text();
}

QString Run(const QString &program, const QStringList &arguments)
{
    // The tool is looked up on the PATH; if it is missing, a message is returned instead of an
    // attempt to start it.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QStringLiteral("%1 was not found; the desktop learns of the new file types at its next update.").arg(program);
    QProcess process;
    process.start(path, arguments);
    // The tool gets ten seconds to finish. After that it is killed and given one more second to
    // end, and the timeout is reported.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return QStringLiteral("%1 did not finish.").arg(program);
    }
    // A crash or a non-zero exit returns the tool's trimmed standard error in the message; an
    // empty string means success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return {};
}

QString Remove(const QString &path)
{
    // A path that is already absent counts as removed.
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return {};
    return QStringLiteral("%1 could not be removed.").arg(path);
}

QString Write(const QString &path, const QByteArray &bytes)
{
    // mkpath also succeeds when the folder already exists. WriteWholeFile's result is returned as
    // is, and Apply takes an empty result as success.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The folder of %1 could not be made.").arg(path);
    return WriteWholeFile(path, bytes);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, which the list code treats as a file with no
    // lines.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ExecLine(const TAssociationPlaces &places)
{
    // The program path is first quoted as one Exec argument and then escaped again as a string
    // value, and %f asks for a single file. IsAssociated compares this exact line with the entry
    // on disk.
    return "Exec=" + DesktopStringValue(DesktopExecArgument(places.programPath) + QStringLiteral(" %f")).toUtf8();
}

} // namespace

// ---------------------------------------------------------------- desktop entry forms

TAssociationPlaces TAssociationPlaces::Current()
{
    TAssociationPlaces places;
    places.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    places.programPath = QCoreApplication::applicationFilePath();
    // ProgramFolder ends with "/", so the icon's relative path is appended directly.
    places.iconPath = ProgramFolder() + QStringLiteral("res/icon_default.svg");
    return places;
}

QString DesktopStringValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        // Only the backslash and the three control characters are escaped. A tab becomes the two
        // characters "\t", and a single backslash becomes two.
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString DesktopExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // A path such as /opt/a$b becomes "/opt/a\$b" here; ExecLine's string escaping then
        // doubles that backslash in the file.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');  // a literal percent sign is doubled
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray DesktopEntryText(const TAssociationPlaces &places, const QStringList &mimeTypes)
{
    // These header lines are fixed; only Exec, Icon and MimeType depend on the arguments.
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Version=1.0\n"
                      "Name=Kestrix\n"
                      "GenericName=PHP and Web Editor\n"
                      "Comment=Edit PHP files and web pages\n";
    text += ExecLine(places) + '\n';
    // Icon is left out when no icon path is set.
    if (!places.iconPath.isEmpty())
        text += "Icon=" + DesktopStringValue(places.iconPath).toUtf8() + '\n';
    text += "Terminal=false\n"
            "StartupNotify=true\n"
            "Categories=Development;WebDevelopment;IDE;\n";
    // MimeType is written only when at least one type is given, as a ";"-terminated list.
    if (!mimeTypes.isEmpty())
        text += "MimeType=" + mimeTypes.join(QLatin1Char(';')).toUtf8() + ";\n";
    return text;
}

QByteArray MimePackageText(const QList<std::pair<QString, QString>> &types)
{
    QByteArray text;
    // Each type is written as a subclass of text/plain with a single glob pattern, so ".tpl" gives
    // "*.tpl".
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (const auto &[type, extension] : types) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), type);
        xml.writeEmptyElement(QStringLiteral("sub-class-of"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/plain"));
        xml.writeTextElement(QStringLiteral("comment"), QStringLiteral("%1 file").arg(extension));
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1Char('*') + extension);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// ---------------------------------------------------------------- mimeapps.list

QStringList mimeapps::Applications(const QByteArray &list, const QString &group, const QString &mimeType)
{
    // Returns the values of the first matching key in the first matching group; an absent group or
    // key gives an empty list.
    const TLines file(list);
    const auto [first, end] = GroupRange(file, group.toUtf8());
    for (qsizetype i = first; first >= 0 && i < end; ++i) {
        if (KeyOf(file.lines[i]) == mimeType.toUtf8())
            return ValuesOf(file.lines[i]);
    }
    return {};
}

QByteArray mimeapps::SetDefault(const QByteArray &list, const QString &mimeType, const QString &desktopId)
{
    // In Default Applications the id is moved to the front. In Added Associations it is only added
    // at the front when missing, so an existing position there is kept. For
    // "t=a.desktop;k.desktop;" with id k.desktop, the default line becomes
    // "t=k.desktop;a.desktop;".
    auto first = [&desktopId](QStringList applications) {
        applications.removeAll(desktopId);
        applications.prepend(desktopId);
        return applications;
    };
    auto present = [&desktopId](QStringList applications) {
        if (!applications.contains(desktopId))
            applications.prepend(desktopId);
        return applications;
    };
    // The second edit works on the output of the first, so both groups change in the one returned
    // text.
    return EditGroup(EditGroup(list, kDefaultGroup, mimeType, first), kAddedGroup, mimeType, present);
}

QByteArray mimeapps::Withdraw(const QByteArray &list, const QString &mimeType, const QString &desktopId)
{
    auto without = [&desktopId](QStringList applications) {
        applications.removeAll(desktopId);
        return applications;
    };
    // A line that held only the id is left empty and then deleted by EditGroup. A type the id
    // never appeared under leaves the text byte for byte as it was.
    return EditGroup(EditGroup(list, kDefaultGroup, mimeType, without), kAddedGroup, mimeType, without);
}

// ---------------------------------------------------------------- associations

TFileAssociations::TFileAssociations(TAssociationPlaces places) : m_places(std::move(places))
{
}

QString TFileAssociations::MimeAppsPath() const
{
    return m_places.configHome + QStringLiteral("/mimeapps.list");
}

QString TFileAssociations::DesktopEntryPath() const
{
    return m_places.dataHome + QStringLiteral("/applications/") + DesktopId;
}

QString TFileAssociations::MimePackagePath() const
{
    return m_places.dataHome + QStringLiteral("/mime/packages/kestrix.xml");
}

bool TFileAssociations::IsOwnType(const QString &mimeType)
{
    return mimeType.startsWith(kOwnTypePrefix);
}

QString TFileAssociations::MimeTypeOf(const QString &extension) const
{
    // Of several types a name may have, a text type: ".pm" is Perl as well
    // as a page-layout format.
    const QMimeDatabase database;
    // The extension gets a stem prepended so the database matches it as the end of a file name.
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("file") + extension);
    for (const QMimeType &type : types) {
        if (type.inherits(QStringLiteral("text/plain")) && !type.isDefault())
            return type.name();
    }
    // When there is no text type, the first specific type other than text/plain itself is used.
    for (const QMimeType &type : types) {
        if (!type.isDefault() && type.name() != QLatin1String("text/plain"))
            return type.name();
    }
    // When the database knows no type at all, a type is made from the own-type prefix and the
    // extension without its dot, lower-cased: ".PHP5" gives the prefix plus "php5".
    return kOwnTypePrefix + extension.mid(1).toLower();
}

bool TFileAssociations::IsAssociated(const QString &extension) const
{
    const QStringList defaults = mimeapps::Applications(ReadAll(MimeAppsPath()), QString::fromUtf8(kDefaultGroup),
                                                        MimeTypeOf(extension));
    // value(0) is empty when the type has no default, so an unset type reads as not associated.
    if (defaults.value(0) != DesktopId)
        return false;
    // Moved or another copy of the program: the entry starts someone else.
    const QList<QByteArray> lines = ReadAll(DesktopEntryPath()).split('\n');
    // The entry must hold exactly the Exec line that ExecLine builds now, so a changed program
    // path gives a different line and reads as not associated.
    return lines.contains(ExecLine(m_places));
}

QStringList TFileAssociations::Apply(const QHash<QString, bool> &chosen)
{
    // By type, in the order of the extensions.
    QStringList types;
    QHash<QString, bool> wanted;
    QList<std::pair<QString, QString>> ownTypes;
    for (const TAssociationExtension &entry : kAssociationExtensions) {
        const QString extension = QLatin1String(entry.extension);
        const QString type = MimeTypeOf(extension);
        if (!types.contains(type))
            types << type;
        const bool on = chosen.value(extension, false);
        // wanted ORs the choices of all extensions of one type, so one ticked box among several
        // that share a type associates the type. Extensions missing from chosen count as unticked.
        wanted[type] = wanted.value(type, false) || on;
        // Only ticked extensions with a made-up type go into the package, so unticking all of them
        // removes the package.
        if (on && IsOwnType(type))
            ownTypes.append({type, extension});
    }

    QStringList errors;
    const QByteArray before = ReadAll(MimeAppsPath());
    // Edits go to a copy, so the comparison with before can skip writing a list that has not
    // changed.
    QByteArray list = before;
    QStringList associated;
    for (const QString &type : std::as_const(types)) {
        if (wanted.value(type)) {
            list = mimeapps::SetDefault(list, type, DesktopId);
            associated << type;
        } else {
            list = mimeapps::Withdraw(list, type, DesktopId);
        }
    }

    // The entry and the types first, then the choice that refers to them.
    const QString entry = associated.isEmpty() ? Remove(DesktopEntryPath())
                                               : Write(DesktopEntryPath(), DesktopEntryText(m_places, associated));
    if (!entry.isEmpty())
        errors << entry;
    // This is checked before the write or removal, so that removing an old package still triggers
    // a database update.
    const bool hadPackage = QFileInfo::exists(MimePackagePath());
    const QString package = ownTypes.isEmpty() ? Remove(MimePackagePath())
                                               : Write(MimePackagePath(), MimePackageText(ownTypes));
    if (!package.isEmpty())
        errors << package;
    else if (hadPackage || !ownTypes.isEmpty()) {
        const QString update = Run(QStringLiteral("update-mime-database"), {m_places.dataHome + QStringLiteral("/mime")});
        if (!update.isEmpty())
            errors << update;
    }
    // The list is written last, and only if some key changed.
    if (list != before) {
        const QString written = Write(MimeAppsPath(), list);
        if (!written.isEmpty())
            errors << written;
    }
    // An error in one step does not stop the later ones; all messages are returned together.
    return errors;
}
