#pragma once
// "Change Permissions": nine check boxes and the three octal digits, each
// following the other.

#include "ftp/ftpremote.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;

class TPermissionDialog : public QDialog
{
public:
    explicit TPermissionDialog(QWidget *parent = nullptr);

    void SetBits(const TPermissionBits &bits);
    TPermissionBits Bits() const;

    // Owner read, write, execute, then group, then public.
    std::array<QCheckBox *, 9> boxes{};
    QLineEdit *ePerm;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void WriteDigits();
    void DigitsEdited(const QString &text);

    bool m_updating = false;
};
