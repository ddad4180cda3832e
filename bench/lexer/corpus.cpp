/*
 * Builds the lexer benchmark inputs: it finds files under a folder by suffix, reads them as raw
 * bytes, and turns each text into UTF-16 lines. Those lines are appended to a Corpus together with
 * running byte and line totals. The generators produce CSS, JavaScript, HTML and PHP text by
 * appending fragments chosen with a fixed-seed generator, so a call with the same arguments
 * returns the same text each time. The usual path is FindFiles, then LoadCorpus, which calls
 * ReadFile and AddText for each path; generated text goes straight to AddText.
 */
#include "corpus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kxbench {

std::string ReadFile(const std::string& path)
{
    // Opened in binary mode so CR LF pairs reach SplitUtf8Lines unchanged; a file that cannot be
    // opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FindFiles(const std::string& root, const std::vector<std::string>& extensions)
{
    std::vector<std::string> out;
    std::error_code ec;
    // The walk stops at the first filesystem error and keeps what it found so far; a missing root
    // gives an empty list.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = it->path().string();
        // A name matches when it is strictly longer than a suffix and ends with it; the break
        // keeps a file from being added twice when several suffixes match.
        for (const std::string& ext : extensions)
            if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
                out.push_back(name);
                break;
            }
    }
    // Sorting makes the file order, and so the corpus, independent of directory iteration order.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::u16string> SplitUtf8Lines(const std::string& s)
{
    // UTF-8 to UTF-16 (an invalid byte stands for itself), split at CR LF, LF or CR.
    std::vector<std::u16string> lines(1);
    // Each step decodes one code point of n bytes; a lead byte whose continuation bytes are
    // missing falls through with n = 1 and cp equal to the byte.
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = b;
        size_t n = 1;
        auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
        if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = char32_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            cp = char32_t((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            n = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = char32_t((b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F));
            n = 4;
        }
        i += n;
        if (cp == '\r' || cp == '\n') {
            // A CR directly followed by LF is one terminator, so CR LF ends one line, not two.
            if (cp == '\r' && i < s.size() && s[i] == '\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        if (cp >= 0x10000) {
            // Above U+FFFF a surrogate pair is written: U+1F600 leaves 0xF600, giving 0xD83D then
            // 0xDE00.
            lines.back().push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            lines.back().push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            lines.back().push_back(char16_t(cp));
        }
    }
    // A final terminator would leave an empty last line, which is dropped: "a\n" gives one line,
    // "a\n\n" two; empty input keeps its single empty line.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

void AddText(Corpus& corpus, const std::string& bytes)
{
    corpus.files.push_back(SplitUtf8Lines(bytes));
    // bytes counts the UTF-8 input and lines counts the split result, so an empty text still adds
    // one line.
    corpus.bytes += bytes.size();
    corpus.lines += corpus.files.back().size();
}

Corpus LoadCorpus(const std::vector<std::string>& paths)
{
    Corpus c;
    for (const std::string& p : paths)
        AddText(c, ReadFile(p));
    return c;
}

namespace {

// A small linear congruential generator: the same texts on every run.
struct Rng {
    uint32_t s = 12345;
    // Each call advances the state by a multiply-and-add modulo 2^32; every generator creates its
    // own Rng, so its sequence restarts from the same seed.
    uint32_t next() { return s = s * 1103515245u + 12345u; }
    // Drops the low eight bits before reducing modulo n; n must be non-zero.
    uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

template <size_t N>
const char* pick(Rng& r, const char* const (&items)[N])
{
    // N is deduced from the array, so every entry can be picked.
    return items[r.below(N)];
}

}  // namespace

std::string GeneratedCss(size_t bytes)
{
    static const char* const sel[] = {"body", "div.menu", "#main", "a:hover", "ul li", "p.note", "table td", "h1"};
    static const char* const prop[] = {"color: #336699", "margin: 0 auto", "padding: 4px 8px", "font-size: 1.2em",
                                       "background: url(img/bg.png) no-repeat", "border: 1px solid #ccc",
                                       "display: block", "width: 50%", "font-family: Arial, sans-serif"};
    Rng r;
    std::string out = "/* generated style sheet */\n@import url(\"base.css\");\n";
    // The loop stops only after reaching bytes, so the output overshoots by up to one rule.
    while (out.size() < bytes) {
        out += pick(r, sel);
        out += ", ";
        out += pick(r, sel);
        out += " {\n";
        // Each rule gets 2 to 6 declarations, since below(5) returns 0 to 4.
        for (int i = 0, n = 2 + int(r.below(5)); i < n; ++i) {
            out += "  ";
            out += pick(r, prop);
            out += ";\n";
        }
        out += "}\n";
        // About one rule in eight is followed by a section comment.
        if (r.below(8) == 0)
            out += "/* section */\n";
    }
    return out;
}

std::string GeneratedJs(size_t bytes)
{
    static const char* const stmt[] = {
        "var total = 0, i;", "for (i = 0; i < list.length; i++) {", "  total += list[i] * 1.5;", "}",
        "if (document.getElementById('menu') != null) {", "  el.style.display = \"none\";", "} else {",
        "  window.alert(\"Missing: \" + name);", "// comment about the next line", "return total / 2;",
        "/* block comment */", "obj = { key: 'value', n: 0x1F, f: function (a) { return a; } };"};
    Rng r;
    std::string out;
    int fn = 0;
    while (out.size() < bytes) {
        // Functions are numbered f0, f1 and so on, and each gets 4 to 11 statements picked
        // independently.
        out += "function f" + std::to_string(fn++) + "(list, name) {\n";
        for (int i = 0, n = 4 + int(r.below(8)); i < n; ++i) {
            out += "  ";
            out += pick(r, stmt);
            out += "\n";
        }
        out += "}\n";
    }
    return out;
}

std::string GeneratedHtml(size_t bytes)
{
    static const char* const body[] = {
        "<p class=\"text\">Some <b>bold</b> and <i>italic</i> text &amp; an entity.</p>",
        "<a href=\"page.html?x=1&amp;y=2\" title='Link'>link</a>",
        "<img src=\"a.png\" alt=\"picture\" width=\"10\" height=\"10\" />", "<!-- a comment -->",
        "<table><tr><td>cell</td><td>cell</td></tr></table>",
        "<div style=\"color: red; margin: 0\">styled</div>",
        "<ul><li>one</li><li>two</li></ul>", "<input type=\"text\" name=\"q\" value=\"\" />"};
    Rng r;
    std::string out = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html>\n<head>\n";
    out += "<style type=\"text/css\">\nbody { color: #000; }\np.text { margin: 0 }\n</style>\n";
    out += "<script type=\"text/javascript\">\nvar a = 1; function g() { return a + 2; }\n</script>\n";
    out += "</head>\n<body>\n";
    // The fixed head comes first and the closing tags after the loop, so the result exceeds bytes
    // by the closing tags plus up to one element.
    while (out.size() < bytes) {
        out += pick(r, body);
        out += "\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string GeneratedPhpLines(size_t lines, bool blockComments)
{
    static const char* const code[] = {
        "$b = array(1, 'two', \"three $x\"); // line", "if ($a > 0) { echo htmlspecialchars($s); }",
        "function f($x) { return $x * 2; }", "$obj->method($arg, null, true);", "/* comment */ $i++;",
        "foreach ($list as $k => $v) { $out .= $k . '=' . $v; }"};
    Rng r;
    std::string out = "<?php $a = 1;\n";
    // Starting at 1 counts the opening line, so the text has `lines` lines in all (one when lines
    // is 0 or 1); 100000 gives 100000 lines.
    for (size_t i = 1; i < lines; ++i) {
        const char* line = pick(r, code);
        if (!blockComments && std::strstr(line, "/*"))
            line = "$i++;";
        out += line;
        out += "\n";
    }
    return out;
}

}  // namespace kxbench
