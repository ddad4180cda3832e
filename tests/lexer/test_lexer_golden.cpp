// Golden files: each input under golden/<class>/ beside its expected dump
// (<input>.expected, options in <input>.args). A mismatch writes <input>.new.
// Every golden file is also checked for tiling and restart, with LF and CR LF.

#include "lexCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace kx::lexer;

namespace {

const fs::path kGoldenDir = fs::path(KX_SOURCE_DIR) / "tests/lexer/golden";

// Heredoc delimiters outside the fixed list get ids in the order a process
// first meets them, and the dumps show those ids. Interning the golden files'
// delimiters up front keeps the ids the same whichever files run, in any order.
constexpr const char* kGoldenHeredocNames[] = {"MYDELIM", "XSL", "XS"};

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsInput(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext != ".expected" && ext != ".new" && ext != ".args";
}

std::vector<fs::path> GoldenInputs()
{
    std::vector<fs::path> out;
    if (!fs::exists(kGoldenDir))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(kGoldenDir))
        if (e.is_regular_file() && IsInput(e.path()))
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

dump::Options OptionsFor(const fs::path& input)
{
    dump::Options opt;
    opt.className = input.parent_path().filename().string();
    const fs::path args = input.string() + ".args";
    if (fs::exists(args)) {
        std::istringstream s(ReadFile(args));
        std::string flag, value;
        while (s >> flag >> value)
            EXPECT_TRUE(dump::ParseOption(flag, value, opt)) << args << ": " << flag << " " << value;
    }
    return opt;
}

std::string ToCrLf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class GoldenTest : public testing::TestWithParam<fs::path> {};

TEST_P(GoldenTest, MatchesExpectedDumpAndRestarts)
{
    for (const char* name : kGoldenHeredocNames)
        TWebLexEngine::HereDocIntern(name);
    const fs::path input = GetParam();
    const dump::Options opt = OptionsFor(input);
    const std::string bytes = ReadFile(input);
    const auto lines = dump::SplitLines(dump::DecodeUtf8(bytes));

    std::string failure;
    const auto run = test::LexAndCheck(opt, lines, failure);
    EXPECT_EQ(failure, "");
    const std::string got = dump::Format(run);
    EXPECT_EQ(TWebLexEngine::HereDocInternedCount(), std::size(kGoldenHeredocNames))
        << "a heredoc delimiter of " << input << " is missing from kGoldenHeredocNames";

    const fs::path expected = input.string() + ".expected";
    const fs::path fresh = input.string() + ".new";
    if (!fs::exists(expected) || ReadFile(expected) != got) {
        std::ofstream(fresh, std::ios::binary) << got;
        ADD_FAILURE() << "dump differs from " << expected << "; wrote " << fresh;
    } else {
        fs::remove(fresh);
    }

    // CR LF line ends give the same tokens.
    const auto crlfLines = dump::SplitLines(dump::DecodeUtf8(ToCrLf(bytes)));
    std::string crlfFailure;
    const auto crlfRun = test::LexAndCheck(opt, crlfLines, crlfFailure);
    EXPECT_EQ(crlfFailure, "");
    EXPECT_EQ(dump::Format(crlfRun), got);

    // A CR left at the end of each line is lexed like any other blank.
    auto withCr = lines;
    for (auto& l : withCr)
        l += u'\r';
    std::string crFailure;
    test::LexAndCheck(opt, withCr, crFailure);
    EXPECT_EQ(crFailure, "");
}

std::string TestName(const testing::TestParamInfo<fs::path>& info)
{
    std::string name = fs::relative(info.param, kGoldenDir).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lexer, GoldenTest, testing::ValuesIn(GoldenInputs()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

}  // namespace
