/*
 * Provides the small "Code Beautifier" tool window with its progress bar, and the formatter
 * callback that drives it. The callback creates and shows the window on a show event, moves the
 * bar on every call while the window exists, and deletes the window on a hide event.
 */
#include "codeintel/ui/cfprogress.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

TCFProgressForm::TCFProgressForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("CFProgressForm"));
    setWindowTitle(QStringLiteral("Code Beautifier"));
    setFixedSize(361, 43);
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FProgressBar);
    // Centred on the primary screen's available area; with no primary screen it keeps its default
    // position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TCodeFormatCallback MakeBeautifierProgressHandler(QWidget *parent)
{
    // Shared, so every copy of the callback uses the same window slot. The QPointer turns null if
    // the window is destroyed elsewhere.
    auto form = std::make_shared<QPointer<TCFProgressForm>>();
    return [form, parent = QPointer<QWidget>(parent)](TCodeFormatCallbackType type, int progress, int max) {
        // A second show while the window exists reuses it.
        if (type == cfctShow && !*form) {
            *form = new TCFProgressForm(parent);
            (*form)->setAttribute(Qt::WA_DeleteOnClose, false);
            (*form)->show();
        }
        if (TCFProgressForm *f = *form) {
            f->ProgressBar()->setMaximum(max);
            f->ProgressBar()->setValue(progress);
            // repaint paints at once instead of waiting for the event loop.
            f->repaint();
            // A progress or hide call with no window does nothing.
            if (type == cfctHide) {
                delete f;
                *form = nullptr;
            }
        }
    };
}
