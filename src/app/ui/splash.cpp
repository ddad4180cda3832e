/*
 * Builds the splash window from a picture in the program folder and paints the edition and version
 * text over it. The error box for startup failures is shown without a parent window.
 */
#include "app/ui/splash.h"

#include "services/appfolders.h"
#include "platform/widgets/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

namespace {

QPixmap splashPicture()
{
    QPixmap picture(ProgramFolder() + QStringLiteral("res/splash.jpg"));
    if (picture.isNull()) {
        // A missing picture becomes a plain dark 488x260 image, so the splash still has a size and
        // a background for the text.
        picture = QPixmap(488, 260);
        picture.fill(QColor(0x1b, 0x2a, 0x4a));
    }
    return picture;
}

} // namespace

TSplash::TSplash() : QSplashScreen(splashPicture())
{
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void TSplash::drawContents(QPainter *painter)
{
    // This replaces QSplashScreen's own drawing, so only these two lines of text are painted over
    // the picture.
    painter->setPen(Qt::white);
    QFont edition(QStringLiteral("Tahoma"), 8, QFont::Bold);
    painter->setFont(edition);
    painter->drawText(QPoint(34, 190), QStringLiteral("Professional "));
    QFont version(QStringLiteral("Tahoma"), 7);
    painter->setFont(version);
    painter->drawText(QPoint(34, 208), QStringLiteral("Version 5.5.2"));
}

void TSplash::ShowStartupException(const QString &message)
{
    PlainMessageBox(nullptr, QMessageBox::Critical,
                    QStringLiteral("ERROR: ") + message,
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
}
