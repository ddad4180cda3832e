#pragma once
// The splash window: the program's picture with the edition and version,
// shown before the main window is built and hidden once it shows.

#include <QSplashScreen>

class TSplash : public QSplashScreen
{
    Q_OBJECT
public:
    TSplash();

    // "ERROR: " + message, while the main window is being built.
    void ShowStartupException(const QString &message);

protected:
    void drawContents(QPainter *painter) override;
};
