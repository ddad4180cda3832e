#pragma once
// Errors that reach the event loop are not swallowed: they go to stderr and
// to "kestrix-errors.log" in the user data folder, and a listener (the main
// window's status line) is told.

#include <QString>

#include <functional>

void LogError(const QString &context, const QString &message);

// Where the log file goes; empty until the user data folder is known.
void SetErrorLogFolder(const QString &folder);

// Called on the thread that logged; the main window queues it to the GUI.
void SetErrorListener(std::function<void(const QString &text)> listener);
