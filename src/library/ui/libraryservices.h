#pragma once
// What the library pages share: the main window's services, the one copy of
// every snippet and template list, and the commands that put library text
// into documents (snippets at the caret, templates and kinds of new
// documents as new documents).

#include "library/categorylists.h"
#include "library/newdocumenttree.h"

#include <QObject>
#include <QPointer>

class IMainServices;
class QMimeData;
class TMainChildForm;

namespace kx::library {

class TSnippetPanel;

class TLibrary : public QObject
{
    Q_OBJECT
public:
    TLibrary(IMainServices &services, QObject *parent = nullptr);
    ~TLibrary() override;

    IMainServices &Services() const { return m_services; }
    TCategoryLists &Lists() { return m_lists; }
    // The list of a category, read from its file on first use; a file that
    // cannot be read is reported once.
    TCategoryList *List(TListKind kind, int category, QWidget *reportTo);

    // The active document when it shows its editor (not a preview page).
    TMainChildForm *EditableDocument() const;
    // Puts a snippet into the active document: at the caret with the caret
    // where its marker stood, or around the selection. False when nothing
    // was inserted (no document, a preview page shown).
    bool InsertSnippet(const QString &content);
    // A new document holding the template's text (tabs as the settings
    // say), coloured for its category.
    TMainChildForm *UseTemplate(int category, const QString &content);
    // A new document of a kind of the new-document tree.
    TMainChildForm *NewDocumentOfKind(const TNewDocumentKind &kind);
    // The editor of the active document takes the focus again.
    void FocusBack();
    // The tab text of the settings.
    QString TabText() const;

    // The snippet page, once made: drops onto editors insert its snippet.
    void SetSnippetPanel(TSnippetPanel *panel);
    TSnippetPanel *SnippetPanel() const;
    // A drag carrying a snippet row of this program.
    static const char *SnippetMimeType() { return "application/x-kestrix-snippet"; }
    static bool IsSnippetDrag(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainChildForm *DocumentOfViewport(QObject *watched) const;

    IMainServices &m_services;
    TCategoryLists m_lists;
    QPointer<TSnippetPanel> m_snippetPanel;
};

}  // namespace kx::library
