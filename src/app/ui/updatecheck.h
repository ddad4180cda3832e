#pragma once
// The check for a newer version: reads the version-information page at the
// address of the settings and compares its "Version" with the program's.
// Nothing is ever downloaded or run: a newer version only offers to open the
// maker's web site.

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class TUpdateCheck : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Newer, Current, Failed };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString newest;  // the page's version (Newer, Current)
        QString error;   // why it failed (Failed)
    };

    // The most of a reply that is read; a longer page is not a version page.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    explicit TUpdateCheck(QObject *parent = nullptr);

    // Starts a check; an earlier one still running is dropped. An address
    // that is not http or https fails at once.
    void Start(const QString &address, const QString &currentVersion);
    bool Running() const { return m_reply != nullptr; }

    // The version a page names in its "Version" tag (<Version>5.5.3</Version>
    // or Version=5.5.3), or empty when it names none that is a version.
    static QString VersionOfPage(const QByteArray &page);
    static Result Evaluate(const QByteArray &page, const QString &currentVersion);

signals:
    void finished(const TUpdateCheck::Result &result);

private:
    void Finish(Result result);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_current;
};
