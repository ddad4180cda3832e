/*
 * Tests the bug list's file writing, its row moves, progress parsing, header-click sorting with
 * shared state, and the inline-item helpers that turn a reported line and column into a selection
 * clamped to the current text. Every TBugList change is checked by loading the file again into a
 * second list, so the tests cover what reached the disk and not only the rows in memory.
 */
#include "library/tasks/buglist.h"
#include "library/tasks/inlineitems.h"

#include "services/mainroutines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tasks;

namespace {

// Builds a row of kBugFieldCount empty strings with only the name, status and progress set, so
// tests can compare whole rows without naming every field.
QStringList Bug(const QString &name, const QString &status = {}, const QString &progress = {})
{
    QStringList row(kBugFieldCount);
    row[BugName] = name;
    row[BugStatus] = status;
    row[BugProgress] = progress;
    return row;
}

// Collects the first field of each row; the tests compare these against the names given to Bug.
QStringList Names(const XmlRows &rows)
{
    QStringList names;
    for (const QStringList &row : rows)
        names << row.first();
    return names;
}

} // namespace

TEST(BugList, EveryChangeIsWrittenAndMovesStopAtTheEnds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/bug.xml";
    TBugList bugs(path);
    // A list whose file does not exist yet reports Missing instead of failing, and can still be
    // added to.
    EXPECT_EQ(bugs.load().status, LoadStatus::Missing);
    QStringList full = Bug("a", "PENDING", "");
    // A newline, an ampersand, angle brackets and quotes check that the description comes back
    // from the XML file unchanged.
    full[BugDescription] = "two\nlines & <markup> \"quoted\"";
    full[BugSystem] = "Linux";
    ASSERT_TRUE(bugs.add(full).ok);
    ASSERT_TRUE(bugs.add(Bug("b")).ok);
    ASSERT_TRUE(bugs.add(Bug("c")).ok);
    // Reads a fresh TBugList from the same path, so each check sees only what add, move, replace
    // and remove wrote.
    auto onDisk = [&] {
        TBugList read(path);
        read.load();
        return read.rows();
    };
    EXPECT_EQ(onDisk().first(), full);  // 15 fields, the progress left empty

    // move returns the row's new index; at either end the row stays where it is and the index is
    // unchanged.
    EXPECT_EQ(bugs.move(0, -1), 0);  // the first row does not wrap to the end
    EXPECT_EQ(bugs.move(2, 1), 2);   // nor the last to the start
    EXPECT_EQ(Names(onDisk()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(bugs.move(0, 1), 1);
    EXPECT_EQ(Names(onDisk()), QStringList({"b", "a", "c"}));

    // With rows b, a, c2, removing indices 0, 2 and 2 drops each index once, so only a remains.
    ASSERT_TRUE(bugs.replace(2, Bug("c2")).ok);
    ASSERT_TRUE(bugs.remove({0, 2, 2}).ok);
    EXPECT_EQ(Names(onDisk()), QStringList({"a"}));
    // Removing the last row still writes the file, which then loads as an empty list.
    ASSERT_TRUE(bugs.remove({0}).ok);
    EXPECT_TRUE(onDisk().isEmpty());
}

TEST(BugList, ProgressOpensAsANumber)
{
    const struct {
        const char *text;
        int value;
    } cases[] = {{"", 0}, {"40", 40}, {" 7 ", 7}, {"12.5", 0}, {"lots", 0}, {"-3", -3}};
    for (const auto &c : cases)
        EXPECT_EQ(BugProgressValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

// One column and direction for every list that sorts on a header click.
TEST(BugList, ColumnSortSharesItsStateWithTheOtherLists)
{
    TBugList bugs;
    bugs.add(Bug("b", "TESTING"));
    bugs.add(Bug("C", "BUSY"));
    bugs.add(Bug("a", "PENDING"));
    TListSortState state;
    bugs.sortOnColumnClick(BugName, state);
    // The first click sorts ascending without regard to case, so "C" comes after "b".
    EXPECT_EQ(Names(bugs.rows()), QStringList({"a", "b", "C"}));  // any case
    bugs.sortOnColumnClick(BugName, state);
    EXPECT_EQ(Names(bugs.rows()), QStringList({"C", "b", "a"}));
    // Status in descending order is TESTING, PENDING, BUSY, which gives b, a, C.
    bugs.sortOnColumnClick(BugStatus, state);  // another column keeps the direction
    EXPECT_EQ(Names(bugs.rows()), QStringList({"b", "a", "C"}));
    // Another list clicking the same column turns the direction round.
    state.Click(BugStatus);
    EXPECT_TRUE(state.ascending);
}

TEST(InlineItems, PositionDescriptionAndAClampedSelection)
{
    EXPECT_EQ(InlinePositionText({12, 5, " fix"}), "Line 12 : Col 5");
    EXPECT_EQ(InlineDescription(QStringLiteral("\t fix it \r")), "fix it");

    const QStringList lines = {"<?php", "// TODO: fix", ""};
    auto length = [&lines](int line) { return lines.at(line - 1).size(); };
    const struct {
        const char *name;
        TInlineItem item;
        std::optional<TInlineSelection> expected;
    } cases[] = {
        {"as reported", {2, 9, " fix"}, TInlineSelection{2, 9, 4}},
        {"text shortened since", {2, 9, " fix everything"}, TInlineSelection{2, 9, 4}},
        {"line gone", {40, 9, " fix"}, TInlineSelection{3, 1, 0}},
        {"column past the end", {1, 30, " fix"}, TInlineSelection{1, 6, 0}},
        {"nonsense numbers", {0, -2, "ab"}, TInlineSelection{1, 1, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClampInlineSelection(c.item, int(lines.size()), length), c.expected) << c.name;
    // With no lines there is nothing to select, so no selection is returned.
    EXPECT_EQ(ClampInlineSelection(TInlineItem{1, 1, "x"}, 0, length), std::nullopt);
}
