#pragma once
// The services the main window needs of the subsystems built after it: the
// beautifier, the outside tools and the library panels. Each does the least the window's start-up and shut-down
// need and is replaced by its subsystem.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The PHP beautifier; reports progress (stage 0 start, 1 step, 2 end).
class TWebLexCodeFormat : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(int stage, int position, int maximum)> OnProgress;
};
