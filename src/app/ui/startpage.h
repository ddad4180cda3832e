#pragma once
// The "Getting Started" page that fills the client area while no document
// is open: new documents, projects, recent files and templates.

#include <QWidget>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TCommandRegistry;

class TStartPage : public QWidget
{
    Q_OBJECT
public:
    explicit TStartPage(QWidget *parent = nullptr);

    QTreeWidget *StartRecent() const { return m_recent; }
    QMenu *RecentPopup() const { return m_recentPopup; }

    // Puts in the lists the subsystems give ("StartNewDocumentTree",
    // "StartProjects", "StartTemplates") and ties the recent-files list to
    // its commands.
    void Connect(TCommandRegistry &registry);

private:
    QVBoxLayout *Section(const QString &title, QWidget *&box);
    void FillSlot(TCommandRegistry &registry, const QString &slot, QWidget *box);

    QTreeWidget *m_recent;
    QMenu *m_recentPopup = nullptr;
    QWidget *m_newFileBox = nullptr;
    QWidget *m_projectsBox = nullptr;
    QWidget *m_recentBox = nullptr;
    QWidget *m_templatesBox = nullptr;
    QTreeWidgetItem *m_boldNode = nullptr;
};
