#pragma once
// File associations of the user's desktop: which file types this program
// opens when a file is double-clicked, kept the freedesktop way. The
// program's own desktop entry ($XDG_DATA_HOME/applications/kestrix.desktop)
// points at the running program; extensions the desktop knows no type for
// get types of their own ($XDG_DATA_HOME/mime/packages/kestrix.xml); the
// choice itself is the default application of each type in
// $XDG_CONFIG_HOME/mimeapps.list, where only this program's own entries are
// ever changed: every other line stays byte for byte.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The extensions of the dialog, in the order they are read and applied,
// with the names of their check boxes.
struct TAssociationExtension
{
    const char *extension;
    const char *control;
};
inline constexpr TAssociationExtension kAssociationExtensions[] = {
    {".php", "chkPHP"},     {".php3", "chkPHP3"},   {".php4", "chkPHP4"},   {".php5", "chkPHP5"},
    {".inc", "chkInc"},     {".phtml", "chkPHTML"}, {".tpl", "chkTPL"},     {".htaccess", "chkHtaccess"},
    {".htm", "chkHTM"},     {".html", "chkHTML"},   {".xhtml", "chkXHTML"}, {".shtml", "chkSHTML"},
    {".shtm", "chkSHTM"},   {".xml", "chkXML"},     {".xsd", "chkXSD"},     {".xsl", "chkXSL"},
    {".xslt", "chkXSLT"},   {".dtd", "chkDTD"},     {".pl", "chkPL"},       {".pm", "chkPM"},
    {".cgi", "chkCGI"},     {".java", "chkJava"},   {".css", "chkCSS"},     {".js", "chkJS"},
    {".vbs", "chkVBS"},     {".sql", "chkSQL"},     {".cs", "chkCS"},       {".py", "chkPY"},
    {".rb", "chkRB"},       {".rbw", "chkRBW"},
};

// Where the files live and what the entry runs.
struct TAssociationPlaces
{
    QString configHome;   // holds mimeapps.list
    QString dataHome;     // holds applications/ and mime/
    QString programPath;  // the program the entry starts
    QString iconPath;
    // The user's folders and the running program.
    static TAssociationPlaces Current();
};

// The desktop-entry forms: a string value with its escapes, and one
// argument of an Exec line (quoted, with the characters the quoting rules
// name escaped, and "%" doubled).
QString DesktopStringValue(const QString &value);
QString DesktopExecArgument(const QString &argument);
QByteArray DesktopEntryText(const TAssociationPlaces &places, const QStringList &mimeTypes);
// A MIME package defining types (type, extension).
QByteArray MimePackageText(const QList<std::pair<QString, QString>> &types);

// mimeapps.list, edited line by line.
namespace mimeapps {
// The applications of a group's key ("Default Applications", a type).
QStringList Applications(const QByteArray &list, const QString &group, const QString &mimeType);
// `desktopId` first among a type's defaults (others keep their order after
// it) and among its added associations.
QByteArray SetDefault(const QByteArray &list, const QString &mimeType, const QString &desktopId);
// `desktopId` out of a type's defaults and added associations; a line left
// empty goes.
QByteArray Withdraw(const QByteArray &list, const QString &mimeType, const QString &desktopId);
} // namespace mimeapps

class TFileAssociations
{
public:
    static inline const QString DesktopId = QStringLiteral("kestrix.desktop");

    explicit TFileAssociations(TAssociationPlaces places = TAssociationPlaces::Current());

    // The type a file of the extension has on this desktop; one of this
    // program's own where the desktop knows none.
    QString MimeTypeOf(const QString &extension) const;
    static bool IsOwnType(const QString &mimeType);

    // True exactly when this program is the default of the extension's type
    // and its entry starts the program that runs now.
    bool IsAssociated(const QString &extension) const;

    // Associates the extensions marked true and withdraws the others. A type
    // several extensions share is associated when any of them is marked.
    // Returns what could not be written (empty when all was).
    QStringList Apply(const QHash<QString, bool> &chosen);

    QString MimeAppsPath() const;
    QString DesktopEntryPath() const;
    QString MimePackagePath() const;

private:
    TAssociationPlaces m_places;
};
