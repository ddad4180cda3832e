#pragma once
// The snippet dialog: a name and a body (an editor in the documents' font,
// coloured by the category's language), used for snippets and templates.

#include "library/ui/librarydialogs.h"

#include <QDialog>
#include <QFont>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class QsciLexer;
class QsciScintilla;

namespace kx::library {

// What the dialog takes from the main window: the editor font, and a lexer
// for a language (null: none).
struct TSnippetDialogLook {
    std::function<QFont()> font;
    std::function<QsciLexer *(TSyntaxItem item, const QFont &font, QObject *parent)> lexer;
};

class Tdlg_snippet : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlg_snippet(QWidget *parent = nullptr);

    static TSnippetDialogLook &Look();

    void Setup(const TEntryDialogSetup &setup);
    QString Name() const;
    QString Body() const;  // line breaks as typed (LF)

    QLineEdit *NameEdit() const { return edt_snippetname; }
    QsciScintilla *BodyEditor() const { return SnippetMemo; }
    QPushButton *OkButton() const { return btn_ok; }
    QMenu *BodyPopup() const { return Popupmenu; }

    // "Insert Cursor Position" and "Import...".
    void InsertCursorPosition();
    void Import();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateState();
    void PopupmenuPopup();

    QLabel *lbl_header;
    QLabel *lbl_description;
    QLineEdit *edt_snippetname;
    QsciScintilla *SnippetMemo;
    QPushButton *btn_ok;
    QPushButton *btn_cancel;
    QMenu *Popupmenu;
    QAction *btn_import;
    QAction *btn_cursor;
    QAction *m_undo, *m_redo, *m_cut, *m_copy, *m_paste, *m_selectAll;
};

}  // namespace kx::library
