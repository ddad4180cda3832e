#pragma once
// The header band of the task-list dialogs: a horizontal colour gradient
// with a bold white caption, and a dark line below.

#include <QColor>
#include <QWidget>

namespace kx::tasks {

class TDialogHeader : public QWidget {
    Q_OBJECT
public:
    TDialogHeader(const QString &caption, QColor from, QColor to, QWidget *parent = nullptr);
    QString Caption() const { return m_caption; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QColor m_from;
    QColor m_to;
};

// A colour value of the dialogs' layouts (blue in the high byte, red low).
QColor ColourValue(unsigned value);

}  // namespace kx::tasks
