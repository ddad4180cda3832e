#pragma once

// "Code Beautifier": the small window that shows how far a long beautifier
// run has come, and the progress handler that the main window gives the
// beautifier.

#include "codeintel/codeformat.h"

#include <QWidget>

class QProgressBar;

class TCFProgressForm : public QWidget {
    Q_OBJECT

public:
    explicit TCFProgressForm(QWidget *parent = nullptr);
    QProgressBar *ProgressBar() const { return FProgressBar; }

private:
    QProgressBar *FProgressBar;
};

// Show creates and shows the window, progress moves its bar and repaints it,
// hide does that once more and frees it.
TCodeFormatCallback MakeBeautifierProgressHandler(QWidget *parent);
