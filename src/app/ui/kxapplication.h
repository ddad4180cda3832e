#pragma once
// The application object. Every event handler runs inside notify(), so this
// is where errors that escape a handler are caught: they go to the current
// error handler (the splash window's message during start-up, the main
// window's log and status notice afterwards) instead of ending the program.

#include <QApplication>

#include <functional>

class TKxApplication : public QApplication
{
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString &message)>;

    TKxApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void SetErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    void HandleError(const QString &message);

    static TKxApplication *Instance();

private:
    ErrorHandler m_errorHandler;
};

// Runs `step` and reports what it throws, so one failing piece of work never
// stops the ones after it. Returns whether it completed.
bool RunGuarded(const QString &context, const std::function<void()> &step);
