#pragma once
// The FTP client's user-visible texts pass through one hook so that a
// translation can be slotted in; the shipped program returns them unchanged.

#include <QString>

inline constexpr char FtpTextDomain[] = "visualftp";

QString TranslateText(const char *domain, const char *text);

// The FTP browser's texts (their domain is always "visualftp").
inline QString FtpText(const char *text) { return TranslateText(FtpTextDomain, text); }

#include <QStringList>

// Fills a message the way the texts are written: "%s" and "%d" take the
// next argument, "%N:s" argument N, "%%" is a percent sign.
QString FormatText(const QString &format, const QStringList &arguments);
