#pragma once

// The live syntax check on screen: the list of the lexer's errors (content
// of the "(X)HTML && CSS Live Syntax Check" panel) and the red error label
// of the status area.

#include "codeintel/codeeditor.h"
#include "codeintel/codemodel.h"

#include <QLabel>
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

class TSyntaxErrorLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSyntaxErrorLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
