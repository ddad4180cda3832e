#pragma once
// Local pages in the embedded browser are served through a scheme of the
// program's own, each rooted at what it may show: a previewed document's
// folder tree (its style sheets, scripts and pictures), or the one file
// alone. A page from a downloaded template or a cloned project can then
// read nothing else of the disk: "../" and absolute paths stay inside the
// root, and a link that leads out of it is not followed.

#include "tools/ui/webpage.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace TLocalPreview {

inline constexpr char kScheme[] = "kxlocal";

// The address that shows `file`, with its folder tree or alone. The root
// gets a name nobody can guess, so no page finds another page's root.
QUrl Address(const QString &file, bool withFolder);
// The local file an address of the scheme stands for (shown to the user);
// any other address comes back unchanged.
QUrl ShownUrl(const QUrl &address);
// The content of an address: a regular file inside its root, or nothing.
TWebReply Serve(const QUrl &address);

}  // namespace TLocalPreview
