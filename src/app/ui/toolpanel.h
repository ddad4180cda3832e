#pragma once
// The tool panel: the pages of the right dock's "Tool Panel" behind a tab row
// at the bottom that shows a picture and a hint per page, with Back and
// Forward for narrow panels. Each page is made the first time it is shown.

#include <QWidget>

#include <functional>

class QTabWidget;
class QToolButton;
struct TToolPageDecl;

class TToolPanel : public QWidget
{
    Q_OBJECT
public:
    TToolPanel(const QList<TToolPageDecl *> &pages, QWidget *parent = nullptr);

    int PageCount() const;
    int ActivePage() const;
    QString ActivePageId() const;
    // Selects a page by index or id; false for an unknown one.
    bool SelectPage(int index);
    bool SelectPage(const QString &id);
    // The page's content, made now when it was not yet (null: unknown).
    QWidget *PageContent(int index);

    QToolButton *BackButton() const { return m_back; }
    QToolButton *ForwardButton() const { return m_forward; }
    // Back and Forward show only while the panel is at most this wide.
    static constexpr int kNarrowWidth = 200;

signals:
    // After the active page changed (and its content exists).
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ActiveTabChange(int index);
    void UpdateBackForward();

    QList<TToolPageDecl *> m_pages;
    QList<QWidget *> m_holders;
    QList<QWidget *> m_contents;
    QTabWidget *m_tabs;
    QToolButton *m_back;
    QToolButton *m_forward;
};
