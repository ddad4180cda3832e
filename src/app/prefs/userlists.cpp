/*
 * Names the two user-list files inside the user folder. It loads and saves the auto-correct list
 * as text lines in a given code page. CodeTemplatesOfRows turns rows read from the completion list
 * file into the expander's templates. Paths are joined by plain concatenation, so `userFolder`
 * must already end with a separator.
 */
#include "app/prefs/userlists.h"

#include "settings/textfiles.h"

QString AutoCorrectFilePath(const QString &userFolder)
{
    return userFolder + QStringLiteral("AutoCorrect.dat");
}

QString AutoCompleteFilePath(const QString &userFolder)
{
    return userFolder + QStringLiteral("autocomplete.xml");
}

kx::LoadResult<TAutoCorrectList> LoadAutoCorrectFile(const QString &userFolder, const kx::CodePage &codePage)
{
    const kx::LoadResult<QStringList> lines = kx::ReadTextLines(AutoCorrectFilePath(userFolder), codePage);
    kx::LoadResult<TAutoCorrectList> result;
    // Status and error are passed on unchanged. When reading fails, the list is returned
    // default-constructed.
    result.status = lines.status;
    result.error = lines.error;
    if (!lines.ok())
        return result;
    QStringList kept;
    // Only truly empty lines are dropped before parsing; a line of spaces is kept.
    for (const QString &line : lines.value) {
        if (!line.isEmpty())
            kept << line;
    }
    result.value = parseAutoCorrectLines(kept);
    return result;
}

kx::SaveResult SaveAutoCorrectFile(const QString &userFolder, const TAutoCorrectList &items,
                                   const kx::CodePage &codePage)
{
    return kx::WriteTextLines(AutoCorrectFilePath(userFolder), autoCorrectLines(items), codePage);
}

TCodeTemplateList CodeTemplatesOfRows(const kx::XmlRows &rows)
{
    TCodeTemplateList templates;
    templates.reserve(rows.size());
    for (const QStringList &row : rows)
        templates.append({row.value(0), QString(), row.value(1)});
    return templates;
}
