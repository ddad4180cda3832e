#pragma once

// "PHP Code Beautifier": edits a copy of the beautifier settings and says
// which documents to beautify when it closes.

#include "codeintel/codeformatoptions.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAbstractButton;
class QPushButton;

class Tdlg_cb : public QDialog {
    Q_OBJECT

public:
    explicit Tdlg_cb(QWidget *parent = nullptr);

    // Every control from the setting of the same name, and back.
    void SetData(const TCodeBeautifierData &data);
    TCodeBeautifierData Data() const;

    // Closed with "All Files" (accepted); "Current File" clears it.
    bool BeautifyAll() const { return FBeautifyAll; }

    // "Default..." asks first; tests answer for the user (true: Yes).
    std::function<bool(QWidget *parent, const QString &question)> Ask;

    QPushButton *CurrentFileButton() const { return FCurrent; }
    QPushButton *AllFilesButton() const { return FAll; }
    QPushButton *CloseButton() const { return FClose; }
    QPushButton *DefaultButton() const { return FDefault; }
    // The control of a setting (a check box or a spin box), by control name.
    QWidget *Control(const char *name) const;

private:
    void Default();

    struct TControl {
        const TCodeBeautifierSetting *Setting;
        QWidget *Widget;
    };
    std::vector<TControl> FControls;
    QPushButton *FCurrent = nullptr;
    QPushButton *FAll = nullptr;
    QPushButton *FClose = nullptr;
    QPushButton *FDefault = nullptr;
    bool FBeautifyAll = false;
};
