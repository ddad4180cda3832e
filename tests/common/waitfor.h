#pragma once
// Runs the event loop until a condition holds or a deadline passes. The
// deadlines are generous on purpose: loaded two-core CI machines are slow.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

namespace kxtest {

// Whether a wait also runs the deleteLater calls, which processEvents leaves.
enum class DeferredDeletes { Leave, Run };

// True once pred() holds; false when ms passed first. Each round runs the
// events for at most sliceMs.
template<class Pred>
bool WaitFor(Pred pred, int ms = 20000, int sliceMs = 20, DeferredDeletes deletes = DeferredDeletes::Leave)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
        // Closed windows go with deleteLater.
        if (deletes == DeferredDeletes::Run)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace kxtest
