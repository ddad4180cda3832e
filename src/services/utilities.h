#pragma once
// Small text, path and temporary-file routines shared by every subsystem.

#include <QString>
#include <QStringList>

// The text before the first `delimiter`; empty when it does not occur or
// occurs at the very start.
QString TakeBefore(const QString &text, const QString &delimiter);

// The pieces between delimiters, empty ones included; the text counts as if
// a delimiter followed it ("a|b|" gives "a", "b", "").
void SplitToList(QStringList &list, const QString &text, const QString &delimiter);

// The canonical form of an existing path; empty when it cannot be resolved.
QString LongPathName(const QString &path);

// A new, empty, private (0600) file in the temporary folder named
// "kx" + unique part + ".tmp" + extension, created atomically under its final
// name. Empty when no file could be created.
QString MakeTempFileName(const QString &extension);

// The temporary folder, ending with "/".
QString TempFolder();

// "&", "®", "©", the double quote, the Latin-1 letters U+00C0-U+00FF (not
// × and ÷) and "€" to their HTML 4 entity names, and back. The reverse is a
// single left-to-right pass with exact-case names, so it undoes the forward
// conversion exactly and leaves unknown entities alone.
QString CharsToHtmlEntities(const QString &text);
QString HtmlEntitiesToChars(const QString &text);

// Whether ShellOpen may hand `target` to the desktop: an http, https or
// mailto address, or an existing local file or folder. Nothing else.
bool IsShellOpenTarget(const QString &target);
