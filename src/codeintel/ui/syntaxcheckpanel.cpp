/*
 * Shows the lexer's errors as rows of kind, position and message, and each row keeps its position
 * as a number in the first column's user data. Choosing a row, by moving the current item or by
 * double click, turns that number back into a position and emits PositionChosen with the length of
 * the message's quoted part. Double click and Enter also emit FocusDocument.
 */
#include "codeintel/ui/syntaxcheckpanel.h"

#include "codeintel/syntaxcheck.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>

TWebLexSyntaxCheckList::TWebLexSyntaxCheckList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("WebLexSyntaxCheckList"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Position"), QStringLiteral("Description")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 60);
    setColumnWidth(1, 130);
    // currentItemChanged also fires on arrow keys, so the caret follows the keyboard as well as
    // the mouse.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { ChooseRow(item); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        ChooseRow(item);
        emit FocusDocument();
    });
}

void TWebLexSyntaxCheckList::ShowErrors(const TCodeSyntaxErrorItems &errors, bool listed)
{
    setUpdatesEnabled(false);
    // Blocked until the method returns, so clearing and refilling emit no currentItemChanged and
    // never move the caret in the document.
    const QSignalBlocker quiet(this);
    clear();
    if (listed) {
        QList<QTreeWidgetItem *> rows;
        for (const TCodeSyntaxErrorItem &error : errors) {
            if (rows.size() == MaxRows)
                break;
            auto *row = new QTreeWidgetItem({error.Kind, SyntaxErrorPositionText(error), error.Message});
            row->setData(0, Qt::UserRole, SyntaxErrorPositionNumber(error));
            rows.append(row);
        }
        addTopLevelItems(rows);
    }
    setUpdatesEnabled(true);
}

int TWebLexSyntaxCheckList::QuotedLength(const QString &description)
{
    // The match is greedy, from the first quote to the last: for 'tag "a" near "b"' the length is
    // 10, everything between them.
    static const QRegularExpression quoted(QStringLiteral("\"(.*)\""));
    const QRegularExpressionMatch m = quoted.match(description);
    return m.hasMatch() ? int(m.capturedLength(1)) : 0;
}

void TWebLexSyntaxCheckList::ChooseRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    emit PositionChosen(SyntaxErrorPositionFromNumber(item->data(0, Qt::UserRole).toInt()),
                        QuotedLength(item->text(2)));
}

void TWebLexSyntaxCheckList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Enter only hands the focus back; the caret already went to the current row when that row
        // was chosen.
        emit FocusDocument();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
