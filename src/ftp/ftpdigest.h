#pragma once
// Digests for transfer verification: the server's XSHA1, XMD5 or XCRC
// answer is compared with the digest of the bytes we sent or received.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <memory>

enum class FtpHashKind
{
    None,
    Sha1,  // XSHA1
    Md5,   // XMD5
    Crc32, // XCRC
};

// The command that asks the server for the digest of a file.
QString FtpHashCommand(FtpHashKind kind);

class FtpDigest
{
public:
    explicit FtpDigest(FtpHashKind kind);
    FtpHashKind Kind() const { return m_kind; }
    void AddData(const char *data, qsizetype size);
    // Lower-case hexadecimal (eight digits for a CRC).
    QString Result() const;

private:
    FtpHashKind m_kind;
    std::unique_ptr<QCryptographicHash> m_hash;
    quint32 m_crc = 0xFFFFFFFFu;
};

// True when the digest in the server's reply text names the same value.
// Servers differ in what surrounds it, so the reply's last token that
// reads as a digest of the right length is taken; CRCs compare as numbers.
bool DigestMatches(FtpHashKind kind, const QString &replyText, const QString &localDigest);
