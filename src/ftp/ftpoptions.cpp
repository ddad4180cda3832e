/*
 * Routes the browser's confirmations and error messages to callbacks, and builds the record kept
 * for each entry of a listing. The icon function is a process-wide value guarded by one mutex:
 * SetFtpIconIndexFunction replaces it and UpdateImageIndex reads it under the same lock, so it can
 * be swapped from another thread. Without that function an entry's ImageIndex is left unchanged,
 * which is 0 for a record made by CreateExtraFileData.
 */
#include "ftp/ftpoptions.h"

#include <mutex>

bool TOptionsBehaviour::GetConfirmation(const QString &message)
{
    // When a handler is set it decides alone and ConfirmationBox is not asked; the answer starts
    // at false, so a handler that never sets it refuses.
    if (OnGetConfirmation) {
        bool confirm = false;
        OnGetConfirmation(*this, message, confirm);
        return confirm;
    }
    return ConfirmationBox && ConfirmationBox(message);
}

void TOptionsBehaviour::ShowError(const QString &message)
{
    if (ShowErrorDialog && ErrorBox)
        ErrorBox(message);
}

namespace {

std::mutex g_iconLock;
FtpIconIndexFunction g_iconIndex;

} // namespace

void SetFtpIconIndexFunction(FtpIconIndexFunction function)
{
    std::lock_guard guard(g_iconLock);
    g_iconIndex = std::move(function);
}

TExtraFileData CreateExtraFileData(const FtpListEntry &entry)
{
    TExtraFileData data;
    data.FileName = entry.name;
    data.IsLink = entry.isLink();
    data.IsDirectory = entry.isDirectory();
    data.Permissions = entry.permissions;
    // An entry whose listing gave no size records 0, not whatever size holds.
    data.Size = entry.hasSize ? entry.size : 0;
    UpdateImageIndex(data);
    return data;
}

void UpdateImageIndex(TExtraFileData &data)
{
    std::lock_guard guard(g_iconLock);
    if (!g_iconIndex)
        return;
    // Every folder asks for the icon of "." so all folders share one icon whatever their name;
    // files are looked up by their own name.
    data.ImageIndex = data.IsDirectory ? g_iconIndex(QStringLiteral("."), true) : g_iconIndex(data.FileName, false);
}

bool IsParentEntry(const TExtraFileData &data) { return data.IsDirectory && data.FileName == u".."; }

bool IsRealDirectory(const TExtraFileData &data)
{
    return data.IsDirectory && data.FileName != u"." && data.FileName != u"..";
}

qint64 SizeInKB(qint64 bytes)
{
    // Zero and negative sizes, such as the -1 of folders, give 0.
    if (bytes <= 0)
        return 0;
    const qint64 whole = bytes / 1024;
    const qint64 rest = bytes % 1024;
    // Round half to even: 1536 bytes is whole 1, rest 512, a tie with odd whole, so 2; 2560 bytes
    // is whole 2, rest 512, so it stays 2; 1537 rounds up to 2.
    if (rest * 2 > 1024 || (rest * 2 == 1024 && (whole & 1)))
        return whole + 1;
    return whole;
}

qint64 SizeInKB(const TExtraFileData &data) { return SizeInKB(data.Size); }
