#pragma once
// What the two source files of the preferences dialog share.

#include "settings/settingsdata.h"

#include <QString>

namespace prefsdetail {

inline constexpr int kPageCount = 25;
inline constexpr int kHighlighterPage = 5;
inline constexpr int kAutoCompletePage = 7;
inline constexpr int kAutoCorrectPage = 8;

inline const QString kManualDownloadPage = QStringLiteral("https://www.php.net/download-docs.php");

// The setting of a control name the dialog knows to exist.
inline kx::SettingId Id(const char *name)
{
    const std::optional<kx::SettingId> id = kx::SettingByName(QString::fromLatin1(name));
    Q_ASSERT_X(id, "preferences", name);
    return *id;
}

}  // namespace prefsdetail
