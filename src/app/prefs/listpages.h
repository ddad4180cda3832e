#pragma once
// The two list pages of the preferences: the auto-correction list (saved by
// Apply) and the auto-completion list (saved after every change), and the
// dialog that edits one auto-completion item.

#include "settings/xmllists.h"
#include "documents/autocorrect.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QsciScintilla;

class TAutoCorrectPage : public QWidget {
    Q_OBJECT
public:
    explicit TAutoCorrectPage(QWidget *parent = nullptr);

    // The list as read; `readFailed` when the file was there but could not
    // be read: it is then written only once the user has changed the list.
    void Load(const TAutoCorrectList &items, bool readFailed);
    const TAutoCorrectList &Items() const { return m_items; }
    bool NeedsSaving() const { return !m_readFailed || m_changed; }
    bool ReadFailed() const { return m_readFailed; }

    void New();
    void Edit();
    void Delete();
    int CurrentRow() const;
    void SetCurrentRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Show(int current);
    void UpdateButtons();
    bool ItemSelected();

    TAutoCorrectList m_items;
    bool m_readFailed = false;
    bool m_changed = false;
    QListWidget *lbAutoCorrect = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
};

class TAutoCompletePage : public QWidget {
    Q_OBJECT
public:
    explicit TAutoCompletePage(QWidget *parent = nullptr);
    ~TAutoCompletePage() override;

    // Reads "autocomplete.xml" and keeps its bytes, so Restore() can put the
    // file back as it was.
    void Load(const QString &path);
    kx::XmlRows Rows() const;
    // The file as it was when the page loaded it (the dialog was closed
    // without Apply); false when that could not be written.
    bool Restore();

    void New();
    void Edit();
    void Delete();
    void SortByColumn(int column);
    QTreeWidget *List() const { return lvAutoComplete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Save(bool changed);
    void UpdateButtons();

    std::unique_ptr<kx::XmlListFile> m_file;
    std::optional<QByteArray> m_loadedBytes;  // none: there was no file
    bool m_changed = false;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    QTreeWidget *lvAutoComplete = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
};

// "Auto Completion Item": the name the user types and the text it becomes.
class Tdlg_autocomplete : public QDialog {
    Q_OBJECT
public:
    explicit Tdlg_autocomplete(QWidget *parent = nullptr);
    void SetItem(const QString &name, const QString &result);
    QString Name() const;
    QString Result() const;

private:
    QLineEdit *edt_name = nullptr;
    QsciScintilla *memo_result = nullptr;
    QPushButton *btnOk = nullptr;
};
