/*
 * Computes the local digest of transferred bytes and checks it against the server's reply. SHA-1
 * and MD5 go through QCryptographicHash, and CRC-32 through a table built here. DigestMatches then
 * picks the server's value out of its free-form reply text.
 */
#include "ftp/ftpdigest.h"

#include <QRegularExpression>

#include <array>

namespace {

const std::array<quint32, 256> &CrcTable()
{
    // The table is filled once, on first use; initialising a function-local static is thread-safe
    // since C++11.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

QString FtpHashCommand(FtpHashKind kind)
{
    switch (kind) {
    case FtpHashKind::Sha1: return QStringLiteral("XSHA1");
    case FtpHashKind::Md5: return QStringLiteral("XMD5");
    case FtpHashKind::Crc32: return QStringLiteral("XCRC");
    case FtpHashKind::None: break;
    }
    return {};
}

FtpDigest::FtpDigest(FtpHashKind kind) : m_kind(kind)
{
    if (kind == FtpHashKind::Sha1)
        m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
    else if (kind == FtpHashKind::Md5)
        m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
}

void FtpDigest::AddData(const char *data, qsizetype size)
{
    if (m_hash) {
        m_hash->addData(QByteArrayView(data, size));
        return;
    }
    if (m_kind != FtpHashKind::Crc32)
        return;
    const auto &table = CrcTable();
    // The running value is inverted only in Result, so AddData may be fed pieces of any size in
    // order.
    quint32 c = m_crc;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    m_crc = c;
}

QString FtpDigest::Result() const
{
    if (m_hash)
        return QString::fromLatin1(m_hash->result().toHex());
    if (m_kind == FtpHashKind::Crc32)
        return QStringLiteral("%1").arg(m_crc ^ 0xFFFFFFFFu, 8, 16, QLatin1Char('0'));
    return {};
}

bool DigestMatches(FtpHashKind kind, const QString &replyText, const QString &localDigest)
{
    const int length = kind == FtpHashKind::Sha1 ? 40 : kind == FtpHashKind::Md5 ? 32 : 8;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    // Quotes count as separators, so a quoted file name splits off from the digest.
    const QStringList tokens = replyText.split(QRegularExpression(QStringLiteral("[\\s\"]+")), Qt::SkipEmptyParts);
    // Scanning from the last token, non-hexadecimal tokens are skipped. For CRC the first hex
    // token of at most eight digits decides, even when it differs, so 1A2B matches a local
    // 00001a2b.
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        if (!hex.match(*it).hasMatch())
            continue;
        if (kind == FtpHashKind::Crc32) {
            if (it->size() > length)
                continue;
            bool a = false, b = false;
            return it->toUInt(&a, 16) == localDigest.toUInt(&b, 16) && a && b;
        }
        if (it->size() == length)
            return it->compare(localDigest, Qt::CaseInsensitive) == 0;
    }
    return false;
}
