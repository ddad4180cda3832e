#pragma once
// Tools > "File Associations...": one check box per extension, checked when
// this program opens files of that type; extensions the desktop counts as
// one type share a row and are ticked together. "Apply" writes the choice
// and closes, "Close" and Esc close without writing.

#include "app/associations/fileassociations.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class TCommandRegistry;

class TfrmFileAssociation : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileAssociation(TFileAssociations associations = TFileAssociations(), QWidget *parent = nullptr);

    QCheckBox *Box(const QString &extension) const { return m_boxes.value(extension); }
    // Writes the choice; closes unless something could not be written,
    // which is shown (and returned).
    QStringList btnApplyClick();

    // Where failures are shown; tests take them.
    static std::function<void(QWidget *parent, const QString &text)> &ShowError();

private:
    TFileAssociations m_associations;
    QHash<QString, QCheckBox *> m_boxes;
};

// Tools > "File Associations..." opens the dialog.
void BindFileAssociations(TCommandRegistry &registry, QWidget *parent);
