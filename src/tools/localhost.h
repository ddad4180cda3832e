#pragma once
// The local web server as the localhost preview sees it: where its document
// root lies, its address, and the address of a file below that root.

#include <QString>

#include <optional>

struct TLocalServer {
  QString documentRoot;  // a folder
  QString baseAddress;   // scheme and host, e.g. "http://localhost"
  QString port;          // text; empty for none
};

// The server of the loaded project when it uses its own ("uselocalhost"
// exactly "1"), else the one of the preferences.
struct TProjectServer {
  QString uselocalhost, localhost, port, localpath;
};
TLocalServer ChooseLocalServer(const std::optional<TProjectServer>& project, const QString& settingsRoot,
                               const QString& settingsBase, const QString& settingsPort);

// The file's path below the root ("site/index.php"), compared on cleaned
// paths and case-sensitively; nullopt when the file is not inside the root.
std::optional<QString> PathBelowRoot(const QString& filePath, const QString& documentRoot);

// The address of a file below the root: base + ":" + port + "/" + path (no
// port part when the port is empty; a base ending with "/" gives no doubled
// slash), each path segment percent-encoded. nullopt outside the root.
std::optional<QString> LocalhostAddress(const QString& filePath, const TLocalServer& server);

// The copy of one localhost command: document folder + "kestrix_tmp" +
// number + extension.
QString LocalhostCopyPath(const QString& documentPath, int counter);

// The messages of a file outside the root. Netscape, Firefox and Opera have
// texts of their own; `remote` gives the remote document's text.
enum class TLocalhostTarget { Embedded, IE, Netscape, Firefox, Opera, Safari };
QString LocalhostNotFoundText(const QString& name, TLocalhostTarget target, bool remote);
inline const QString kLocalhostMustSaveText =
    QStringLiteral("\rThe file must be saved in order to use the localhost function.");
inline const QString kLocalhostNoRootText = QStringLiteral(
    "The path to the localhost could not be found.\r\n\r\nPlease configure your preferences in order to use the "
    "localhost.");
