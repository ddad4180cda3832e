// The process-wide table of heredoc delimiters: many threads interning at
// once, and what lexing does once the table is full. This test fills the
// table for good, hence its own executable.

#include "lexCheck.h"
#include "lexer/webLexEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kx::lexer;

namespace {

constexpr uint32_t kHeredocBit = 1u << 26;

bool InHeredoc(uint32_t range)
{
    return (range & kHeredocBit) != 0;
}

// Lexes plain PHP lines, checking tiling and restart; returns each line's end range.
std::vector<uint32_t> EndRanges(const std::vector<std::u16string>& lines)
{
    dump::Options opt;
    opt.className = "php";
    std::string failure;
    const auto run = test::LexAndCheck(opt, lines, failure);
    EXPECT_EQ(failure, "");
    std::vector<uint32_t> out;
    for (const auto& r : run)
        out.push_back(r.endRange);
    return out;
}

}  // namespace

TEST(HeredocTable, ThreadsInternManyDelimitersThenTheTableIsFull)
{
    ASSERT_EQ(TWebLexEngine::HereDocInternedCount(), 0u);
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back("D" + std::to_string(i));

    // Every thread interns every name, each in its own order, all starting together.
    constexpr int kThreads = 4;
    std::vector<std::map<std::string, uint8_t>> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::string> order = names;
            std::shuffle(order.begin(), order.end(), std::mt19937(t + 1));
            start.arrive_and_wait();
            for (const std::string& n : order)
                seen[t][n] = TWebLexEngine::HereDocIntern(n);
        });
    for (auto& th : threads)
        th.join();

    constexpr uint8_t kUnknown = TWebLexEngine::HereDocUnknownId;
    std::set<uint8_t> ids;
    int unknown = 0;
    for (const std::string& n : names) {
        const uint8_t id = seen[0][n];
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][n], id) << n << " thread " << t;
        if (id == kUnknown) {
            ++unknown;
            continue;
        }
        EXPECT_TRUE(ids.insert(id).second) << n << " shares id " << int(id);
        EXPECT_TRUE(TWebLexEngine::HereDocMatches(id, n)) << n;
    }
    EXPECT_EQ(ids.size(), 255u);
    EXPECT_EQ(unknown, 400 - 255);
    EXPECT_EQ(TWebLexEngine::HereDocInternedCount(), 255u);
    EXPECT_EQ(TWebLexEngine::HereDocIntern("fresh"), kUnknown);
    EXPECT_FALSE(TWebLexEngine::HereDocMatches(kUnknown, "fresh"));

    // A delimiter that found no room never ends its heredoc, not even at its
    // own name: running on is better than ending at a look-alike line.
    std::string known, late;
    for (const std::string& n : names)
        (seen[0][n] == kUnknown ? late : known) = n;
    const std::u16string lateName(late.begin(), late.end());
    const std::u16string knownName(known.begin(), known.end());
    auto ends = EndRanges({u"$a = <<<" + lateName, u"body", lateName + u";", u"$b = 1;"});
    EXPECT_TRUE(InHeredoc(ends[0]));
    EXPECT_TRUE(InHeredoc(ends[2]));
    EXPECT_TRUE(InHeredoc(ends[3]));

    // Delimiters that have an id, and those of the fixed list, still end theirs.
    ends = EndRanges({u"$a = <<<" + knownName, lateName, knownName + u";", u"$b = <<<EOT", u"EOT"});
    EXPECT_TRUE(InHeredoc(ends[1]));
    EXPECT_FALSE(InHeredoc(ends[2]));
    EXPECT_TRUE(InHeredoc(ends[3]));
    EXPECT_FALSE(InHeredoc(ends[4]));
}
