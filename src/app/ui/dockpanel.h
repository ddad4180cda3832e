#pragma once
// A dock panel of the main window: a QDockWidget with a small title bar of
// our own (caption, minimise, maximise, close), whose content is made the
// first time the panel is shown.

#include <QDockWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

// Qt hands the focus of a widget being hidden to the next one in the focus
// chain, which may be the editor of another document: the document area
// would then activate that document. While the container hides, a focus
// inside it is dropped instead.
void DropFocusWhenHidden(QWidget *container);

class TDockPanel : public QDockWidget
{
    Q_OBJECT
public:
    TDockPanel(const QString &id, const QString &caption, QWidget *parent);

    // Made by this on first show; a panel without one shows a note.
    void SetContentFactory(std::function<QWidget *(QWidget *parent)> factory);
    // The content, made now when it was not yet.
    QWidget *Content();
    bool HasContent() const { return m_content != nullptr; }

    // The size the panel asks for when it is docked.
    void SetPreferredSize(QSize size) { m_preferredSize = size; }
    QSize sizeHint() const override;

    void SetCaption(const QString &caption);
    QString Caption() const;

    // Which title-bar buttons show.
    void SetButtons(bool minimize, bool maximize);
    bool MinimizeButtonShown() const;
    bool MaximizeButtonShown() const;

    // Minimised: only the title bar shows. Maximised: the other panels on
    // the same side are minimised.
    void Minimize();
    void Maximize();
    void Restore();
    bool IsMinimized() const { return m_minimized; }
    bool IsMaximized() const { return m_maximized; }

signals:
    // The user closed the panel with its own close button.
    void closedByButton();
    // Minimise, maximise or restore was asked for.
    void sizeStateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowBody(bool shown);

    QSize m_preferredSize;  // before the body, which reads it
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_content = nullptr;
    QLabel *m_caption;
    QToolButton *m_minimize;
    QToolButton *m_maximize;
    QToolButton *m_close;
    std::function<QWidget *(QWidget *)> m_factory;
    bool m_minimized = false;
    bool m_maximized = false;
};
