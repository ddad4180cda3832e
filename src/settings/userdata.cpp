#include "settings/userdata.h"

#include "platform/safewrite.h"
#include "settings/settingsdata.h"
#include "settings/xmllists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kx {
namespace {

// Adds a '/' only when one is missing, so "C:/x" and "C:/x/" both give "C:/x/"; an empty path
// becomes "/".
QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Blank text gives an invalid date. Otherwise the locale's short format is tried first and ISO
// only when that fails.
QDate ParseDate(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate date = locale.toDate(t, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(t, Qt::ISODate);
    return date;
}

// Raw bytes of a component that keeps its own format.
LoadResult<QByteArray> ReadBytes(const QString &path) { return ReadWholeFile(path); }

}  // namespace

// The custom folder is used only when the default button is off, the custom button is on, and the
// named folder already exists as a directory. Any other mix falls back to the application-data
// path. Native separators in the custom path become '/' before the suffix is added.
LoadResult<QString> UserDataFolder(const SettingsData &settings, const QString &appDataFolder)
{
    const QString fallback = WithSlash(appDataFolder) + QStringLiteral("Kestrix 2007/");
    QString path = fallback;
    if (!settings.checked(SettingId::rbUserPathDefault_Checked)
        && settings.checked(SettingId::rbUserPathCustom_Checked)) {
        const QString custom = settings.text(SettingId::edtUserPath_Text);
        if (!custom.isEmpty() && QFileInfo(custom).isDir())
            path = WithSlash(QDir::fromNativeSeparators(custom)) + QStringLiteral("Kestrix2007/");
    }
    LoadResult<QString> result;
    // mkpath also creates missing parent folders. The fixed message is the only failure detail
    // returned.
    if (QFileInfo(path).isDir() || QDir().mkpath(path)) {
        result.status = LoadStatus::Ok;
        result.value = path;
    } else {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("Cannot create a folder to store the settings");
    }
    return result;
}

QStringList EnsureDataFolders(const QString &programFolder, const QString &userFolder)
{
    QStringList folders;
    if (!programFolder.isEmpty())
        folders << programFolder;
    if (!userFolder.isEmpty())  // never "/Syntax" for a folder that could not be made
        folders << WithSlash(userFolder) + QStringLiteral("Syntax");
    QStringList notes;
    // A note is added for each folder that is neither present nor creatable. mkdir makes only one
    // level, so a folder whose parent is missing is reported.
    for (const QString &folder : std::as_const(folders)) {
        if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
            notes << QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
    }
    return notes;
}

QString IndentTextPath(const QString &programFolder) { return WithSlash(programFolder) + QStringLiteral("tab.dat"); }

QString ProgramAutoCompletePath(const QString &programFolder)
{
    return WithSlash(programFolder) + QStringLiteral("libraries/autocomplete_org.xml");
}

LoadResult<int> SeedAutoCompleteList(const QString &programFolder, const QString &userFolder)
{
    LoadResult<int> result;
    const QString target = WithSlash(userFolder) + QStringLiteral("autocomplete.xml");
    // An existing user list is never overwritten. The result stays default-constructed and carries
    // no count.
    if (QFileInfo::exists(target))
        return result;
    const LoadResult<XmlRows> source = ReadXmlList(XmlListKind::AutoComplete, ProgramAutoCompletePath(programFolder));
    // A missing or unreadable program list passes its own status and message through.
    if (!source.ok()) {
        result.status = source.status;
        result.error = source.error;
        return result;
    }
    const SaveResult saved = WriteXmlList(XmlListKind::AutoComplete, target, source.value);
    if (!saved.ok) {
        result.status = LoadStatus::Failed;
        result.error = saved.error;
        return result;
    }
    result.status = LoadStatus::Ok;
    // The value is the number of rows copied.
    result.value = int(source.value.size());
    return result;
}

QStringList ParseMruIni(QStringView text)
{
    // Slot i holds key MRU(i+1). Gaps close up when the list is built, so MRU1 and MRU3 alone give
    // two paths.
    QString values[kMaxRecentFiles];
    bool inSection = false;
    for (const QString &raw : SplitLines(text)) {
        const QString line = raw.trimmed();
        // Every section header resets the flag. Keys count only while the latest header is MRU (in
        // any case), and lines before the first header are ignored.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(QLatin1StringView("MRU"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 drops lines with no '=' and lines that begin with it.
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!key.startsWith(QLatin1StringView("MRU"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int position = key.mid(3).toInt(&ok);
        // The first value for a position wins. Positions outside 1..10, and keys such as "MRUx"
        // that are not followed by a number, are dropped.
        if (ok && position >= 1 && position <= kMaxRecentFiles && values[position - 1].isEmpty())
            values[position - 1] = line.mid(eq + 1).trimmed();
    }
    QStringList paths;
    for (const QString &value : values) {
        if (!value.isEmpty())
            paths << value;
    }
    return paths;
}

QString MruIniText(const QStringList &paths)
{
    QString text = QStringLiteral("[MRU]\n");
    // Paths beyond kMaxRecentFiles are dropped, and positions are renumbered from 1, so the first
    // path always becomes MRU1.
    for (int i = 0; i < paths.size() && i < kMaxRecentFiles; ++i)
        text += QStringLiteral("MRU%1=%2\n").arg(i + 1).arg(paths.at(i));
    return text;
}

CustomColors NoCustomColors()
{
    CustomColors colors;
    colors.fill(-1);
    return colors;
}

CustomColors ParseCustomColors(const QStringList &lines)
{
    CustomColors colors = NoCustomColors();
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        // The shortest line kept has eight characters, as in "ColorA=0": "Color", the slot letter
        // at index 5, '=' at index 6, and at least one hex digit.
        if (t.size() < 8 || !t.startsWith(QLatin1StringView("Color"), Qt::CaseInsensitive) || t.at(6) != u'=')
            continue;
        // Letters A..P in either case give slots 0..15; for example, "colorc=00FF80" sets slot 2
        // to 0x00FF80 = 65408. Bad or negative hex leaves the slot at -1, and a later line for the
        // same slot overwrites an earlier one.
        const int slot = t.at(5).toUpper().unicode() - u'A';
        bool ok = false;
        const int value = t.mid(7).toInt(&ok, 16);
        if (slot >= 0 && slot < 16 && ok && value >= 0)
            colors[slot] = value;
    }
    return colors;
}

QStringList CustomColorLines(const CustomColors &colors)
{
    QStringList lines;
    for (int i = 0; i < 16; ++i) {
        // Six upper-case hex digits, zero-padded, so slot 0 holding 255 gives "ColorA=0000FF".
        // Slots at -1 write no line, so ParseCustomColors reads the lines back as the same array.
        if (colors[i] >= 0)
            lines << QStringLiteral("Color%1=%2").arg(QChar(u'A' + i)).arg(
                QStringLiteral("%1").arg(colors[i], 6, 16, QLatin1Char('0')).toUpper());
    }
    return lines;
}

QString DefaultPhpTemplate()
{
    return QStringLiteral("<?php\n\n/**\n * @author [$username]\n * @copyright [$year]\n */\n\n[$cursor]\n\n?>");
}

QStringList DocumentsToReopen(const QList<OpenDocumentInfo> &windows,
                              const std::function<bool(const QString &)> &fileExists)
{
    // Without a callback, a path counts only when it names an existing regular file, not a folder.
    const auto exists = fileExists ? fileExists : [](const QString &path) { return QFileInfo(path).isFile(); };
    QStringList paths;
    // Walking backwards puts the first window, the active one, last: windows A, B, C give C, B, A.
    // Untitled documents are never listed.
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        const OpenDocumentInfo &doc = windows.at(i);
        if (doc.kind == OpenDocumentInfo::Kind::Local && exists(doc.path))
            paths << doc.path;
    }
    // Remote documents are not checked for existence and always come after every local file.
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        const OpenDocumentInfo &doc = windows.at(i);
        if (doc.kind == OpenDocumentInfo::Kind::Remote)
            paths << QStringLiteral("ftp://[%1]%2").arg(doc.site, doc.path);
    }
    return paths;
}

LoadResult<TodoConversion> ConvertOldTodoList(const QString &userFolder, const QString &authorName,
                                              const QLocale &locale, const QDateTime &now)
{
    LoadResult<TodoConversion> result;
    const QString folder = WithSlash(userFolder);
    const QString source = folder + QStringLiteral("todo.xml");
    // Without the old file the result is returned untouched and nothing is converted.
    if (!QFileInfo::exists(source))
        return result;
    const LoadResult<XmlRows> rows = ReadXmlList(XmlListKind::Todo, source);
    if (!rows.ok()) {
        result.status = LoadStatus::Failed;
        result.error = rows.error;
        return result;
    }

    // Tries "_todo.xml", then "_todo2.xml", "_todo3.xml" and so on, until a free name is found.
    QString target = folder + QStringLiteral("_todo.xml");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QStringLiteral("_todo%1.xml").arg(n);
    // The rename comes before any row is turned into an item, so a failed rename converts nothing
    // and a later call can try again.
    if (!QFile::rename(source, target)) {
        result.status = LoadStatus::Failed;
        result.error = QStringLiteral("\"%1\" could not be renamed to \"%2\"; its items were not converted.")
                           .arg(source, target);
        return result;
    }

    // Fields: name, project, status, date, due, details, filename, priority, progress.
    for (const QStringList &row : rows.value) {
        ConvertedTodoItem item;
        item.notes = row.at(0) + QStringLiteral(" - ") + row.at(5);
        bool ok = false;
        // Progress that is not a whole number, for example "50%", leaves completion empty.
        const int progress = row.at(8).trimmed().toInt(&ok);
        if (ok)
            item.completion = progress;
        item.subject = row.at(6);
        // Every item gets the same due moment, the time of conversion.
        item.dueDate = now;
        item.project = row.at(1);
        item.creationDate = ParseDate(row.at(3), locale);
        item.completionDate = ParseDate(row.at(4), locale);
        item.resource = authorName;
        // Priority text other than "High" or "Normal", compared without case, keeps the default
        // Low.
        if (row.at(7).compare(QLatin1StringView("High"), Qt::CaseInsensitive) == 0)
            item.priority = ConvertedTodoItem::Priority::High;
        else if (row.at(7).compare(QLatin1StringView("Normal"), Qt::CaseInsensitive) == 0)
            item.priority = ConvertedTodoItem::Priority::Normal;
        result.value.items << item;
    }
    result.value.movedTo = target;
    result.status = LoadStatus::Ok;
    return result;
}

LoadResult<FileBrowserSnapshots> ReadFileBrowserSnapshots(const QString &userFolder, const CodePage &codePage)
{
    LoadResult<FileBrowserSnapshots> result;
    const QString folder = WithSlash(userFolder);
    const QString dataPath = folder + QStringLiteral("filebrowsersnapshots_data.txt");
    const QString namesPath = folder + QStringLiteral("filebrowsersnapshots_content.txt");
    // Reading starts only when both files exist; if either is absent the result is returned
    // untouched.
    if (!QFileInfo::exists(dataPath) || !QFileInfo::exists(namesPath))
        return result;
    const LoadResult<QByteArray> views = ReadBytes(dataPath);
    const LoadResult<QStringList> names = ReadTextLines(namesPath, codePage);
    if (!views.ok() || !names.ok()) {
        result.status = LoadStatus::Failed;
        // When both reads fail, the views file's message is the one reported.
        result.error = views.ok() ? names.error : views.error;
        return result;
    }
    result.status = LoadStatus::Ok;
    result.value = {views.value, names.value};
    return result;
}

void DeleteTempFiles(QStringList &files)
{
    for (auto it = files.begin(); it != files.end();) {
        bool deleted = false;
        // A file counts as deleted once remove succeeds or the file no longer exists. Each failed
        // try waits 10 ms, so one stubborn file costs about 100 ms.
        for (int attempt = 0; attempt < 10 && !deleted; ++attempt) {
            deleted = QFile::remove(*it) || !QFileInfo::exists(*it);
            if (!deleted)
                QThread::msleep(10);
        }
        // erase returns the next element, which keeps the iterator valid. Names that could not be
        // deleted are stepped over and stay in the list.
        it = deleted ? files.erase(it) : it + 1;
    }
}

QString UserFileName(UserFile file)
{
    switch (file) {
    case UserFile::Mru: return QStringLiteral("mru.ini");
    case UserFile::LastOpenedFiles: return QStringLiteral("LastOpenedFiles.txt");
    case UserFile::TemplatePhp: return QStringLiteral("new_template_php.txt");
    case UserFile::Colors: return QStringLiteral("colors.txt");
    case UserFile::SearchHistory: return QStringLiteral("search_history.txt");
    case UserFile::DeclarationsHistory: return QStringLiteral("declarations_history.txt");
    case UserFile::TodoColumns: return QStringLiteral("todo_columns.dat");
    case UserFile::Todo: return QStringLiteral("todo.dat");
    case UserFile::FileBrowser: return QStringLiteral("filebrowser.txt");
    }
    // Reached only for a value outside the enumerators. It gives an empty name, so path() returns
    // the folder itself.
    return {};
}

UserDataFiles::UserDataFiles(QString folder, CodePage codePage)
    : m_folder(WithSlash(std::move(folder)))
    , m_codePage(std::move(codePage))
{
    // m_states has one entry per UserFile enumerator and is indexed by the enumerator's value, so
    // the enum's order and the array size of 9 must stay in step.
    m_states.fill(State::NotRead);
}

LoadResult<bool> UserDataFiles::load(UserFile file)
{
    const QString filePath = path(file);
    LoadResult<bool> report;
    // take copies the status and message for every outcome but calls assign only on success. So
    // Missing or Failed keeps the earlier data, such as the default PHP template.
    auto take = [&](const auto &loaded, auto &&assign) {
        report.status = loaded.status;
        report.error = loaded.error;
        if (loaded.ok())
            assign(loaded.value);
    };
    switch (file) {
    case UserFile::Mru:
        // The lines are joined again so that ParseMruIni can split them and handle the sections
        // itself.
        take(ReadTextLines(filePath, m_codePage),
             [&](const QStringList &lines) { m_data.mru = ParseMruIni(lines.join(u'\n')); });
        break;
    case UserFile::LastOpenedFiles:
        take(ReadTextLines(filePath, m_codePage), [&](const QStringList &v) { m_data.lastOpenedFiles = v; });
        break;
    case UserFile::TemplatePhp:
        take(ReadEditorText(filePath, m_codePage), [&](const EditorText &v) { m_data.templatePhp = v; });
        break;
    case UserFile::Colors:
        take(ReadTextLines(filePath, m_codePage),
             [&](const QStringList &v) { m_data.colors = ParseCustomColors(v); });
        break;
    case UserFile::SearchHistory:
        take(ReadTextLines(filePath, m_codePage), [&](const QStringList &v) { m_data.searchHistory = v; });
        break;
    case UserFile::DeclarationsHistory:
        take(ReadTextLines(filePath, m_codePage), [&](const QStringList &v) { m_data.declarationsHistory = v; });
        break;
    case UserFile::TodoColumns:
        take(ReadBytes(filePath), [&](const QByteArray &v) { m_data.todoColumns = v; });
        break;
    case UserFile::Todo:
        take(ReadBytes(filePath), [&](const QByteArray &v) { m_data.todoItems = v; });
        break;
    case UserFile::FileBrowser:
        take(ReadEditorText(filePath, m_codePage), [&](const EditorText &v) { m_data.fileBrowser = v; });
        break;
    }
    // The state decides what save does later: Failed blocks writing, while Missing, NotRead and
    // Loaded allow it.
    State &state = m_states[static_cast<int>(file)];
    switch (report.status) {
    case LoadStatus::Ok: state = State::Loaded; break;
    case LoadStatus::Missing: state = State::Missing; break;
    case LoadStatus::Failed: state = State::Failed; break;
    }
    // value mirrors ok(), so a missing file gives false with no error message.
    report.value = report.ok();
    return report;
}

void UserDataFiles::markChanged(UserFile file)
{
    State &state = m_states[static_cast<int>(file)];
    // Only a failed read is promoted. Files that loaded or were missing are written at save
    // anyway.
    if (state == State::Failed)
        state = State::FailedButChanged;
}

bool UserDataFiles::loadFailed(UserFile file) const
{
    const State state = m_states[static_cast<int>(file)];
    return state == State::Failed || state == State::FailedButChanged;
}

SaveResult UserDataFiles::save(UserFile file)
{
    State &state = m_states[static_cast<int>(file)];
    // An unread file is reported as saved, so saveCloseFiles lists no message for it.
    if (state == State::Failed)
        return SaveResult::success();  // unread data is never written over the file
    const QString filePath = path(file);
    // The backup must succeed before the file is overwritten. If it fails, the state stays
    // FailedButChanged and the next save tries the backup again.
    if (state == State::FailedButChanged) {
        const SaveResult backup = BackUpUnreadableFile(filePath);
        if (!backup.ok)
            return backup;
    }
    SaveResult result;
    switch (file) {
    // The MRU text is split back into lines so it gets the same line endings and code-page
    // handling as the other text files.
    case UserFile::Mru: result = WriteTextLines(filePath, SplitLines(MruIniText(m_data.mru)), m_codePage); break;
    case UserFile::LastOpenedFiles: result = WriteTextLines(filePath, m_data.lastOpenedFiles, m_codePage); break;
    case UserFile::TemplatePhp: result = WriteEditorText(filePath, m_data.templatePhp, m_codePage); break;
    case UserFile::Colors: result = WriteTextLines(filePath, CustomColorLines(m_data.colors), m_codePage); break;
    case UserFile::SearchHistory: result = WriteTextLines(filePath, m_data.searchHistory, m_codePage); break;
    case UserFile::DeclarationsHistory:
        result = WriteTextLines(filePath, m_data.declarationsHistory, m_codePage);
        break;
    case UserFile::TodoColumns: result = WriteFileAtomically(filePath, m_data.todoColumns); break;
    case UserFile::Todo: result = WriteFileAtomically(filePath, m_data.todoItems); break;
    case UserFile::FileBrowser: result = WriteEditorText(filePath, m_data.fileBrowser, m_codePage); break;
    }
    // After a successful write the file counts as loaded, so a later save does not make a second
    // backup.
    if (result.ok)
        state = State::Loaded;
    return result;
}

QStringList UserDataFiles::loadFirstShowFiles()
{
    QStringList errors;
    // TemplatePhp and LastOpenedFiles are not read here. Unless they are loaded separately, they
    // stay NotRead and are written at close from the data as it stands then.
    for (UserFile file : {UserFile::Mru, UserFile::Colors, UserFile::SearchHistory, UserFile::DeclarationsHistory,
                          UserFile::FileBrowser}) {
        const LoadResult<bool> report = load(file);
        // Only Failed produces a message; a missing file gives none.
        if (report.failed())
            errors << report.error;
    }
    return errors;
}

QStringList UserDataFiles::saveCloseFiles()
{
    QStringList errors;
    for (UserFile file : {UserFile::Mru, UserFile::TemplatePhp, UserFile::Colors, UserFile::SearchHistory,
                          UserFile::DeclarationsHistory, UserFile::FileBrowser, UserFile::LastOpenedFiles}) {
        const SaveResult result = save(file);
        if (!result.ok)
            errors << result.error;
    }
    return errors;
}

}  // namespace kx
