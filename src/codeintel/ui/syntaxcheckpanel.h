#pragma once

// The list of the lexer's errors: the content of the "(X)HTML && CSS Live
// Syntax Check" panel.

#include "codeintel/codeeditor.h"
#include "codeintel/codemodel.h"

#include <QTreeWidget>

class TWebLexSyntaxCheckList : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int MaxRows = 100;

    explicit TWebLexSyntaxCheckList(QWidget *parent = nullptr);

    // Empties the list; with listed set (the document is coloured as one of
    // the web languages) it shows the first MaxRows errors.
    void ShowErrors(const TCodeSyntaxErrorItems &errors, bool listed);
    // Characters to select from an error's position: the quoted part of its
    // description, none without one.
    static int QuotedLength(const QString &description);

signals:
    // A row was chosen: the caret goes there and selectLength characters
    // are selected.
    void PositionChosen(TCodePosition position, int selectLength);
    // The document takes the focus back (double click, Enter).
    void FocusDocument();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ChooseRow(QTreeWidgetItem *item);
};
