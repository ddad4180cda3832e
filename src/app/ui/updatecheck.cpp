/*
 * Fetches a version page over HTTP or HTTPS and reports whether it names a newer version than the
 * running one. Start checks the address, sends one GET through a QNetworkAccessManager created on
 * first use, and attaches two handlers to the reply. The finished handler reads at most
 * kMaxReplyBytes and hands the bytes to Evaluate, which takes the version from VersionOfPage and
 * orders it against the current one. Every path ends in Finish, which emits finished; a bad
 * address does this before Start returns.
 */
#include "app/ui/updatecheck.h"

#include "services/mainroutines.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

TUpdateCheck::TUpdateCheck(QObject *parent) : QObject(parent)
{
}

void TUpdateCheck::Start(const QString &address, const QString &currentVersion)
{
    if (m_reply) {
        // The old reply is disconnected before abort, because abort makes it finish at once, and
        // its handler would then clear m_reply and report a stale result.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_current = currentVersion;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        Finish({Outcome::Failed, {}, QStringLiteral("The update address is not a web address: %1").arg(address)});
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    m_reply = m_network->get(request);
    // The lambdas capture this raw pointer because m_reply is cleared or replaced before they are
    // done with the reply.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Cleared before Finish emits, so Running() is false and a receiver may call Start again.
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            Finish({Outcome::Failed, {}, reply->errorString()});
            return;
        }
        // One byte past the limit is read so that an oversized body shows: with a limit of 65536,
        // a 65537-byte page reads 65537 bytes and fails.
        const QByteArray page = reply->read(kMaxReplyBytes + 1);
        if (page.size() > kMaxReplyBytes) {
            Finish({Outcome::Failed, {}, QStringLiteral("The version page is too large.")});
            return;
        }
        Finish(Evaluate(page, m_current));
    });
}

QString TUpdateCheck::VersionOfPage(const QByteArray &page)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*version\\s*>\\s*([^<]{0,40}?)\\s*<\\s*/\\s*version\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression line(QStringLiteral("^\\s*version\\s*[=:]\\s*(\\S{0,40})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(page);
    for (const QRegularExpression *pattern : {&tag, &line}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (match.hasMatch() && IsVersionText(match.captured(1)))
            return match.captured(1);
    }
    return {};
}

TUpdateCheck::Result TUpdateCheck::Evaluate(const QByteArray &page, const QString &currentVersion)
{
    const QString newest = VersionOfPage(page);
    const std::optional<int> order = CompareVersions(newest, currentVersion);
    if (!order)
        return {Outcome::Failed, {}, QStringLiteral("The version page names no version.")};
    return {*order > 0 ? Outcome::Newer : Outcome::Current, newest, {}};
}

void TUpdateCheck::Finish(Result result)
{
    emit finished(result);
}
