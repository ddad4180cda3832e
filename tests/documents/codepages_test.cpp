#include "documents/codepages.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePages, StartupPageIsTheLocalesOnlyWhenItIsAnEightBitPageOfTheTable) {
  const struct {
    const char* codeset;
    qint32 page;
  } cases[] = {
      {"UTF-8", 1252},          // no 8-bit page at all
      {"ANSI_X3.4-1968", 1252},  // the C locale
      {"", 1252},
      {"KOI8-R", 1252},  // 8-bit, but not offered
      {"ISO-8859-1", 28591},
      {"ISO-8859-15", 28605},
      {"CP1251", 1251},  // another name of windows-1251
      {"windows-1257", 1257},
  };
  for (const auto& c : cases)
    EXPECT_EQ(codePageOfCodeset(c.codeset), c.page) << c.codeset;
}

TEST(CodePages, OnlyAnInstalledPageBecomesCurrentAndZeroRestoresTheStartupPage) {
  TCodePages pages(28605, [](qint32 number) { return number != 1257; });
  EXPECT_EQ(pages.CurrentCodePage(), 0);
  EXPECT_EQ(pages.EffectiveCodePage(), 28605);
  EXPECT_EQ(pages.InstalledCodePages().size(), 19);

  EXPECT_TRUE(pages.SetCodePage(1251));
  EXPECT_EQ(pages.EffectiveCodePage(), 1251);
  EXPECT_FALSE(pages.SetCodePage(1257));  // not installed: the old page stays
  EXPECT_FALSE(pages.SetCodePage(3));      // no page of the table
  EXPECT_EQ(pages.CurrentCodePage(), 1251);
  EXPECT_TRUE(pages.SetCodePage(0));
  EXPECT_EQ(pages.CurrentCodePage(), 0);
  EXPECT_EQ(pages.EffectiveCodePage(), 28605);
}

TEST(CodePages, EveryPageOfTheTableOpensHereAndIsListedByRow) {
  const QStringList names = TCodePages::CodePageNames();
  ASSERT_EQ(names.size(), 21);
  EXPECT_EQ(names.first(), "(System default)");
  EXPECT_EQ(names.at(19), "Windows-1257 Baltic)");
  EXPECT_EQ(TCodePages().InstalledCodePages().size(), 20);
  EXPECT_EQ(TCodePages::CodePageAt(13), 1251);
  EXPECT_EQ(TCodePages::RowOfCodePage(1251), 13);
  // The start-up marker and unknown numbers show as "(System default)".
  EXPECT_EQ(TCodePages::RowOfCodePage(0), 0);
  EXPECT_EQ(TCodePages::RowOfCodePage(3), 0);
}

}  // namespace
