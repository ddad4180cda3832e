/*
 * Builds message boxes that carry the program title as caption and show their text as plain text.
 * The waiting variant owns its box and deletes it once exec returns.
 */
#include "platform/widgets/messagebox.h"

#include <memory>

QString MessageBoxCaption()
{
    return QString::fromLatin1(kProgramTitle);
}

QMessageBox *NewMessageBox(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
                           QWidget *parent)
{
    auto *box = new QMessageBox(icon, MessageBoxCaption(), text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

QMessageBox::StandardButton PlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // The unique_ptr deletes the box when the function returns, even though the box has a parent.
    const std::unique_ptr<QMessageBox> box(NewMessageBox(icon, text, buttons, parent));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}
