#pragma once
// The FTP browser's option objects and the record kept for every entry of
// a remote listing.

#include "ftp/ftplisting.h"

#include <QFlags>
#include <QString>

#include <functional>

class TOptionsBehaviour;

// Sender, message, answer (preset to false).
using TGetConfirmationEvent = std::function<void(TOptionsBehaviour &sender, const QString &message, bool &confirm)>;

class TOptionsBehaviour
{
public:
    bool AutoVerifyFile = false;     // Connect says whether the server can verify transfers
    bool ShowErrorDialog = false;    // errors also go to an error box
    bool ShowPasswordDialog = false; // Connect asks for a missing password
    TGetConfirmationEvent OnGetConfirmation;

    // The message boxes; this library has no widgets, so the widget layer
    // sets them. Unset, a confirmation is refused and an error box is not shown.
    std::function<bool(const QString &message)> ConfirmationBox;
    std::function<void(const QString &message)> ErrorBox;

    bool GetConfirmation(const QString &message);
    void ShowError(const QString &message);
};

enum TVisibleColumn
{
    vcSize = 0x1,
    vcDate = 0x2,
    vcType = 0x4,
};
Q_DECLARE_FLAGS(TVisibleColumns, TVisibleColumn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVisibleColumns)

// The browser's view options; the image list of its commands belongs to
// the widget that shows them.
struct TOptionsView
{
    bool AutoWidth = false;
    bool ShowLogWindow = true;
    bool ShowRemoteDirectory = true;
    TVisibleColumns VisibleColumns = vcSize | vcDate | vcType;
};

struct TExtraFileData
{
    int ImageIndex = 0;
    QString FileName;
    qint64 Size = 0; // -1 for folders in the list view
    bool IsDirectory = false;
    bool IsLink = false;
    QString Permissions;
};

// Where icon indexes come from: the widget layer sets a function that
// picks an icon by name and kind without touching any disk.
using FtpIconIndexFunction = std::function<int(const QString &name, bool isFolder)>;
void SetFtpIconIndexFunction(FtpIconIndexFunction function);

TExtraFileData CreateExtraFileData(const FtpListEntry &entry);
void UpdateImageIndex(TExtraFileData &data);
bool IsParentEntry(const TExtraFileData &data);
bool IsRealDirectory(const TExtraFileData &data);
// Kilobytes, rounded to the nearest whole number, ties to even.
qint64 SizeInKB(const TExtraFileData &data);
qint64 SizeInKB(qint64 bytes);
