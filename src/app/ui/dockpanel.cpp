/*
 * A dock widget with a title bar of its own, whose content a factory builds on the first show
 * inside a TDockBody that reports the panel's preferred size as its size hint. Minimise and
 * restore change only the body's height and keep it shown; maximise first minimises the other
 * visible, docked panels in the same area of the main window that is its parent. Each state change
 * emits sizeStateChanged, and the close button emits closedByButton before it closes. The panel
 * and its content each get a filter that drops a focus inside them as they hide.
 */
#include "app/ui/dockpanel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Small flat buttons, fixed at 16 by 16, that never take focus, so a click leaves the focus where
// it was.
QToolButton *TitleButton(QWidget *parent, QStyle::StandardPixmap pixmap, const QString &name, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(16, 16);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The panel's body. The main window sizes a dock area by the hints of the
// docks' bodies, not of the docks: the panel's preferred size is put here,
// or a wide content (a long toolbar) would widen its whole side when shown.
class TDockBody : public QWidget
{
public:
    // Keeps a reference to the panel's preferred size, so later SetPreferredSize calls reach it
    // without touching the body.
    TDockBody(const QSize &preferred, QWidget *parent) : QWidget(parent), m_preferred(preferred) {}
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        // Each side counts only when positive: a preferred size of (300, 0) sets the width to 300
        // and keeps the natural height.
        if (m_preferred.width() > 0)
            hint.setWidth(m_preferred.width());
        if (m_preferred.height() > 0)
            hint.setHeight(m_preferred.height());
        return hint;
    }

private:
    const QSize &m_preferred;
};

class TFocusDropper : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On Hide, a focus held inside the watched widget is cleared before Qt can pass it on.
        if (event->type() == QEvent::Hide) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && static_cast<QWidget *>(watched)->isAncestorOf(focus))
                focus->clearFocus();
        }
        // Returns false, so the Hide event still reaches the widget.
        return false;
    }
};

} // namespace

void DropFocusWhenHidden(QWidget *container)
{
    // The filter's parent is the container, so it is deleted with it.
    container->installEventFilter(new TFocusDropper(container));
}

TDockPanel::TDockPanel(const QString &id, const QString &caption, QWidget *parent)
    : QDockWidget(caption, parent), m_body(new TDockBody(m_preferredSize, this)), m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(id);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    setWidget(m_body);
    // The panel gets the same filter as its content, so hiding either drops a focus inside it.
    DropFocusWhenHidden(this);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    // The title bar takes the palette's Mid colour for its background and BrightText for its text.
    pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::BrightText));
    bar->setPalette(pal);
    m_caption = new QLabel(caption, bar);
    m_caption->setObjectName(QStringLiteral("caption"));
    QFont font = m_caption->font();
    font.setBold(true);
    m_caption->setFont(font);
    // A long caption (a project's title) is cut, never widens the dock side.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_minimize = TitleButton(bar, QStyle::SP_TitleBarMinButton, QStringLiteral("minimize"), QStringLiteral("Minimize"));
    m_maximize = TitleButton(bar, QStyle::SP_TitleBarMaxButton, QStringLiteral("maximize"), QStringLiteral("Maximize"));
    m_close = TitleButton(bar, QStyle::SP_TitleBarCloseButton, QStringLiteral("close"), QStringLiteral("Close"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(m_caption, 1);
    row->addWidget(m_minimize);
    row->addWidget(m_maximize);
    row->addWidget(m_close);
    setTitleBarWidget(bar);

    // A click while minimised restores, and so does a click on maximise while maximised.
    connect(m_minimize, &QToolButton::clicked, this, [this] { m_minimized ? Restore() : Minimize(); });
    connect(m_maximize, &QToolButton::clicked, this, [this] { m_maximized ? Restore() : Maximize(); });
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Emitted before close(), so a close by this button can be told apart from other ways of
        // hiding the panel.
        emit closedByButton();
        close();
    });
}

void TDockPanel::SetContentFactory(std::function<QWidget *(QWidget *)> factory)
{
    m_factory = std::move(factory);
}

QWidget *TDockPanel::Content()
{
    // Built once; every later call returns the same widget.
    if (m_content)
        return m_content;
    if (m_factory)
        m_content = m_factory(m_body);
    // With no factory, or one that returns null, a disabled centred label takes the content's
    // place.
    if (!m_content) {
        auto *note = new QLabel(QStringLiteral("Not available in this version."), m_body);
        note->setAlignment(Qt::AlignCenter);
        note->setEnabled(false);
        m_content = note;
    }
    m_bodyLayout->addWidget(m_content);
    DropFocusWhenHidden(m_content);
    // A panel minimised before its first show keeps its content hidden.
    m_content->setVisible(!m_minimized);
    return m_content;
}

QSize TDockPanel::sizeHint() const
{
    QSize hint = QDockWidget::sizeHint();
    // The same rule as the body's: only a positive side replaces the dock's own hint.
    if (m_preferredSize.width() > 0)
        hint.setWidth(m_preferredSize.width());
    if (m_preferredSize.height() > 0)
        hint.setHeight(m_preferredSize.height());
    return hint;
}

void TDockPanel::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
    m_caption->setText(caption);
}

QString TDockPanel::Caption() const
{
    return m_caption->text();
}

void TDockPanel::SetButtons(bool minimize, bool maximize)
{
    m_minimize->setVisible(minimize);
    m_maximize->setVisible(maximize);
}

bool TDockPanel::MinimizeButtonShown() const
{
    // isHidden, not isVisible, so the answer holds while the panel itself is hidden.
    return !m_minimize->isHidden();
}

bool TDockPanel::MaximizeButtonShown() const
{
    return !m_maximize->isHidden();
}

// A hidden body would give the dock a maximum size of nothing, and the main
// window would squeeze the whole side to the title bar's width: the body stays
// shown with no height.
void TDockPanel::ShowBody(bool shown)
{
    if (m_content)
        m_content->setVisible(shown);
    if (shown) {
        m_body->setMinimumHeight(0);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Sets both the minimum and the maximum to 0; showing puts them back to 0 and
        // QWIDGETSIZE_MAX.
        m_body->setFixedHeight(0);
    }
}

void TDockPanel::Minimize()
{
    m_minimized = true;
    m_maximized = false;
    ShowBody(false);
    emit sizeStateChanged();
}

void TDockPanel::Maximize()
{
    // Other panels are minimised only when the parent is a QMainWindow; otherwise only this panel
    // changes state.
    if (auto *window = qobject_cast<QMainWindow *>(parentWidget())) {
        const Qt::DockWidgetArea area = window->dockWidgetArea(this);
        for (TDockPanel *other : window->findChildren<TDockPanel *>(Qt::FindDirectChildrenOnly)) {
            // Floating, hidden and other-area panels keep their state.
            if (other != this && !other->isFloating() && other->isVisible() && window->dockWidgetArea(other) == area)
                other->Minimize();
        }
    }
    m_minimized = false;
    m_maximized = true;
    ShowBody(true);
    emit sizeStateChanged();
}

void TDockPanel::Restore()
{
    m_minimized = false;
    m_maximized = false;
    ShowBody(true);
    emit sizeStateChanged();
}

void TDockPanel::showEvent(QShowEvent *event)
{
    // Called on every show; only the first call builds the content.
    Content();
    QDockWidget::showEvent(event);
}
