/*
 * Path, temp-file and text helpers that share no state. The temp helpers return canonical paths
 * ending in "/". The two entity converters use the same table in opposite directions: each
 * character found in it becomes its named entity, and each named entity found becomes its
 * character again. IsShellOpenTarget accepts a target only if it is a web link with a host, a mail
 * link, or an existing local file.
 */
#include "services/utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <array>
#include <utility>

QString TakeBefore(const QString &text, const QString &delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    // Empty both when the delimiter is missing and when it stands first: TakeBefore("key=value",
    // "=") gives "key", but "=value" gives an empty text.
    return at > 0 ? text.left(at) : QString();
}

void SplitToList(QStringList &list, const QString &text, const QString &delimiter)
{
    // Empty parts are kept: "a,,b" split on "," gives three items, the middle one empty.
    list = text.split(delimiter, Qt::KeepEmptyParts);
}

QString LongPathName(const QString &path)
{
    // The path has to exist: for a missing file the canonical path, and so the result, is empty.
    return QFileInfo(path).canonicalFilePath();
}

QString MakeTempFileName(const QString &extension)
{
    // QTemporaryFile fills in the XXXXXX part and creates the file. Because auto-remove is off,
    // the file stays on disk after this object goes away.
    QTemporaryFile file(TempFolder() + QStringLiteral("kxXXXXXX.tmp") + extension);
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return LongPathName(file.fileName());
}

QString TempFolder()
{
    QString folder = QDir::tempPath();
    const QString canonical = LongPathName(folder);
    // If the temp path cannot be resolved, it is used as Qt gives it.
    if (!canonical.isEmpty())
        folder = canonical;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

namespace {

struct Entity
{
    char16_t ch;
    const char *name;  // without "&" and ";"
};

// In the order the forward conversion applies them.
constexpr std::array kEntities = {
    Entity{u'&', "amp"},     Entity{u'\u00AE', "reg"},    Entity{u'\u00A9', "copy"},
    Entity{u'"', "quot"},    Entity{u'\u00C0', "Agrave"}, Entity{u'\u00C1', "Aacute"},
    Entity{u'\u00C2', "Acirc"},  Entity{u'\u00C3', "Atilde"}, Entity{u'\u00C4', "Auml"},
    Entity{u'\u00C5', "Aring"},  Entity{u'\u00C6', "AElig"},  Entity{u'\u00C7', "Ccedil"},
    Entity{u'\u00C8', "Egrave"}, Entity{u'\u00C9', "Eacute"}, Entity{u'\u00CA', "Ecirc"},
    Entity{u'\u00CB', "Euml"},   Entity{u'\u00CC', "Igrave"}, Entity{u'\u00CD', "Iacute"},
    Entity{u'\u00CE', "Icirc"},  Entity{u'\u00CF', "Iuml"},   Entity{u'\u00D0', "ETH"},
    Entity{u'\u00D1', "Ntilde"}, Entity{u'\u00D2', "Ograve"}, Entity{u'\u00D3', "Oacute"},
    Entity{u'\u00D4', "Ocirc"},  Entity{u'\u00D5', "Otilde"}, Entity{u'\u00D6', "Ouml"},
    Entity{u'\u00D8', "Oslash"}, Entity{u'\u00D9', "Ugrave"}, Entity{u'\u00DA', "Uacute"},
    Entity{u'\u00DB', "Ucirc"},  Entity{u'\u00DC', "Uuml"},   Entity{u'\u00DD', "Yacute"},
    Entity{u'\u00DE', "THORN"},  Entity{u'\u00DF', "szlig"},  Entity{u'\u00E0', "agrave"},
    Entity{u'\u00E1', "aacute"}, Entity{u'\u00E2', "acirc"},  Entity{u'\u00E3', "atilde"},
    Entity{u'\u00E4', "auml"},   Entity{u'\u00E5', "aring"},  Entity{u'\u00E6', "aelig"},
    Entity{u'\u00E7', "ccedil"}, Entity{u'\u00E8', "egrave"}, Entity{u'\u00E9', "eacute"},
    Entity{u'\u00EA', "ecirc"},  Entity{u'\u00EB', "euml"},   Entity{u'\u00EC', "igrave"},
    Entity{u'\u00ED', "iacute"}, Entity{u'\u00EE', "icirc"},  Entity{u'\u00EF', "iuml"},
    Entity{u'\u00F0', "eth"},    Entity{u'\u00F1', "ntilde"}, Entity{u'\u00F2', "ograve"},
    Entity{u'\u00F3', "oacute"}, Entity{u'\u00F4', "ocirc"},  Entity{u'\u00F5', "otilde"},
    Entity{u'\u00F6', "ouml"},   Entity{u'\u00F8', "oslash"}, Entity{u'\u00F9', "ugrave"},
    Entity{u'\u00FA', "uacute"}, Entity{u'\u00FB', "ucirc"},  Entity{u'\u00FC', "uuml"},
    Entity{u'\u00FD', "yacute"}, Entity{u'\u00FE', "thorn"},  Entity{u'\u00FF', "yuml"},
    Entity{u'\u20AC', "euro"},
};

const char *entityNameFor(QChar c)
{
    for (const Entity &e : kEntities) {
        if (e.ch == c.unicode())
            return e.name;
    }
    return nullptr;
}

} // namespace

QString CharsToHtmlEntities(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A lookup in the table; a character not in it is copied unchanged.
        if (const char *name = entityNameFor(c))
            out += QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

QString HtmlEntitiesToChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('&')) {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
            // The name must have at least one character and at most seven, since semi - i counts
            // the "&". "&amp;" gives i = 0, semi = 4, name "amp". A longer or unknown name, or one
            // with no ";", is copied through unchanged.
            if (semi > i + 1 && semi - i <= 8) {
                const QStringView name = QStringView(text).mid(i + 1, semi - i - 1);
                bool matched = false;
                for (const Entity &e : kEntities) {
                    // The match is case-sensitive, so "Agrave" and "agrave" give different
                    // letters. Numeric forms such as "&#45;" are not in the table and stay as they
                    // are.
                    if (name == QLatin1String(e.name)) {
                        out += QChar(e.ch);
                        i = semi + 1;
                        matched = true;
                        break;
                    }
                }
                if (matched)
                    continue;
            }
        }
        out += text[i++];
    }
    return out;
}

bool IsShellOpenTarget(const QString &target)
{
    if (target.isEmpty())
        return false;
    // Strict parsing rejects malformed URLs, so isValid fails for them in the scheme checks below.
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return url.isValid() && !url.path().isEmpty();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
    // A text with no scheme this function knows counts only as an absolute path that exists, so
    // relative paths are rejected.
    return QDir::isAbsolutePath(target) && QFileInfo::exists(target);
}
