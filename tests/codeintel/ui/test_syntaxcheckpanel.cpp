#include "codeintel/ui/syntaxcheckpanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The binary's QApplication comes from test_codenavigator.cpp.

TEST(SyntaxCheckList, RowsAndTheirPositions)
{
    TWebLexSyntaxCheckList list;
    TCodeSyntaxErrorItems errors;
    for (int i = 1; i <= 150; ++i)
        errors.append({i == 1 ? 9000 : 5, i, QStringLiteral("HTML"), QStringLiteral("Invalid tag \"foo\"")});
    list.ShowErrors(errors, true);
    ASSERT_EQ(list.topLevelItemCount(), TWebLexSyntaxCheckList::MaxRows);
    const QTreeWidgetItem *first = list.topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("HTML"));
    EXPECT_EQ(first->text(1), QStringLiteral("Line 1 : Col 9000"));
    EXPECT_EQ(first->text(2), QStringLiteral("Invalid tag \"foo\""));

    // Choosing a row puts the caret there and selects the quoted text.
    QSignalSpy chosen(&list, &TWebLexSyntaxCheckList::PositionChosen);
    list.setCurrentItem(list.topLevelItem(0));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<TCodePosition>(), (TCodePosition{4095, 1}));
    EXPECT_EQ(chosen[0][1].toInt(), 3);

    // A document that is not a web document lists nothing.
    list.ShowErrors(errors, false);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(TWebLexSyntaxCheckList::QuotedLength(QStringLiteral("no quotes")), 0);
}
