/*
 * Shared helpers of the lexer tools: ParseOption fills an Options record one flag at a time,
 * MakeHighlighter turns it into a highlighter on the caller's engine, DecodeUtf8 and SplitLines
 * turn file bytes into UTF-16 lines, and LexLine and LexAll drive the highlighter line by line,
 * passing each line's end range to the next. Format prints the results in the text form the golden
 * files store, and EncodeUtf8 turns token text back into bytes for it. The tools call them in that
 * order: parse, make, decode, split, lex, format.
 */
#include "lexer/tools/lexDump.h"

#include <cstdio>
#include <cstdlib>

namespace kx::lexer::dump {

// Class-specific setup comes first and the generic option overrides after it, so an explicit
// --html-version replaces the html or xhtml default set below.
std::unique_ptr<TWebLexBase> MakeHighlighter(const Options& opt, TWebLexEngine& engine)
{
    std::unique_ptr<TWebLexBase> h;
    const std::string& c = opt.className;
    if (c == "html" || c == "xhtml") {
        auto p = std::make_unique<TWebLexHtmlSyn>();
        p->Options().SetHtmlVersion(c == "html" ? shvHtml401Transitional : shvXHtml10Transitional);
        h = std::move(p);
    } else if (c == "wml") {
        h = std::make_unique<TWebLexWmlSyn>();
    } else if (c == "xml") {
        h = std::make_unique<TWebLexXmlSyn>();
    } else if (c == "css") {
        h = std::make_unique<TWebLexCssSyn>();
    } else if (c == "js") {
        h = std::make_unique<TWebLexEsSyn>();
    } else if (c == "php") {
        h = std::make_unique<TWebLexPhpPlainSyn>();
    } else if (c == "phpcli") {
        h = std::make_unique<TWebLexPhpCliSyn>();
    } else {
        return nullptr;
    }
    h->SetEngine(&engine);
    TWebLexOptionsBase& o = h->OptionsBase();
    // Only options given on the command line change the highlighter; ParseOption has already
    // limited each number to its range before the casts.
    if (opt.htmlVersion)
        o.SetHtmlVersion(static_cast<TWebLexHtmlVersion>(*opt.htmlVersion));
    if (opt.wmlVersion)
        o.SetWmlVersion(static_cast<TWebLexWmlVersion>(*opt.wmlVersion));
    if (opt.cssVersion)
        o.SetCssVersion(static_cast<TWebLexCssVersion>(*opt.cssVersion));
    if (opt.phpVersion)
        o.SetPhpVersion(static_cast<TWebLexPhpVersion>(*opt.phpVersion));
    if (opt.shortOpenTag)
        o.SetPhpShortOpenTag(*opt.shortOpenTag);
    if (opt.aspTags)
        o.SetPhpAspTags(*opt.aspTags);
    return h;
}

bool ParseOption(const std::string& flag, const std::string& value, Options& opt)
{
    // Base 10, the whole value must be consumed and must lie in [lo, hi]: for --html-version "3"
    // passes, while "3x", "" or "6" fail, and the flag then falls through to the final else and
    // returns false.
    auto number = [&](long lo, long hi, long& out) {
        char* end = nullptr;
        out = std::strtol(value.c_str(), &end, 10);
        return !value.empty() && end && *end == '\0' && out >= lo && out <= hi;
    };
    long v = 0;
    if (flag == "--class") {
        opt.className = value;
    } else if (flag == "--html-version" && number(0, 5, v)) {
        opt.htmlVersion = static_cast<int>(v);
    } else if (flag == "--wml-version" && number(0, 2, v)) {
        opt.wmlVersion = static_cast<int>(v);
    } else if (flag == "--css-version" && number(0, 1, v)) {
        opt.cssVersion = static_cast<int>(v);
    } else if (flag == "--php-version" && number(0, 1, v)) {
        opt.phpVersion = static_cast<int>(v);
    } else if (flag == "--short-open-tag" && number(0, 1, v)) {
        opt.shortOpenTag = v != 0;
    } else if (flag == "--asp-tags" && number(0, 1, v)) {
        opt.aspTags = v != 0;
    } else if (flag == "--start-range") {
        char* end = nullptr;
        // Base 16 also accepts a leading "0x"; a value above 0xFFFFFFFF does not fit a range word
        // and is rejected.
        const unsigned long long r = std::strtoull(value.c_str(), &end, 16);
        if (value.empty() || !end || *end != '\0' || r > 0xFFFFFFFFull)
            return false;
        opt.startRange = static_cast<uint32_t>(r);
    } else {
        return false;
    }
    return true;
}

std::u16string DecodeUtf8(std::string_view s)
{
    std::u16string out;
    // A UTF-16 string never needs more units than its UTF-8 source has bytes, so this reservation
    // is enough.
    out.reserve(s.size());
    size_t i = 0;
    // True when byte i+k exists and has the continuation form 10xxxxxx.
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The default takes one byte as its own code point (Latin-1): ASCII, stray continuation
        // bytes and every lead byte whose sequence fails below.
        char32_t cp = b;
        size_t n = 1;
        // Lead bytes C0 and C1 are left out because they could only give overlong two-byte forms.
        if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            cp = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            cp = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
            // An overlong three-byte form or an encoded surrogate falls back to the lead byte
            // alone; its continuation bytes are then decoded one by one as Latin-1.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                cp = b;
                n = 1;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            n = 4;
            // Overlong four-byte forms and values above U+10FFFF fall back in the same way.
            if (cp < 0x10000 || cp > 0x10FFFF) {
                cp = b;
                n = 1;
            }
        }
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        // Only a high surrogate followed by a low one is joined; a lone surrogate is written as
        // its own three-byte sequence.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<std::u16string> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // CR LF counts as one break, and a lone CR or LF each end a line: "a\r\nb\rc" gives "a",
        // "b", "c".
        if (text[i] == u'\n' || text[i] == u'\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break becomes the final line, while a final break adds none: "a\n" gives
    // one line, "a\n\nb" gives "a", "", "b", and empty text gives no lines.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

LineResult LexLine(TWebLexBase& h, uint32_t startRange, std::u16string_view line, int lineNumber)
{
    LineResult r;
    // The range is set before the line is given, so the first token is cut from that state.
    h.SetRange(startRange);
    for (h.SetLine(line, lineNumber); !h.GetEol(); h.Next()) {
        Token t;
        t.line = lineNumber + 1;
        // GetTokenPos is 0-based, while the dump prints 1-based columns.
        t.col = h.GetTokenPos() + 1;
        t.kind = h.GetTokenKind();
        t.len = h.GetTokenLen();
        t.text = std::u16string(h.GetToken());
        // PHP symbol tokens report their symbol id and other tokens their word id; -1 means none,
        // so id stays empty and Format prints no id.
        if (t.kind == wtkPhpSymbol && h.GetPhpSymbolId() != -1)
            t.id = h.GetPhpSymbolId();
        else if (h.GetWordId() != -1)
            t.id = h.GetWordId();
        r.tokens.push_back(std::move(t));
    }
    // Read once the line's EOL has been reached, so it is the state the next line must start from.
    r.endRange = h.GetRange();
    return r;
}

std::vector<LineResult> LexAll(TWebLexBase& h, uint32_t startRange, const std::vector<std::u16string>& lines)
{
    std::vector<LineResult> out;
    out.reserve(lines.size());
    uint32_t range = startRange;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line numbers passed to the highlighter are 0-based; LexLine adds one for Token.line.
        out.push_back(LexLine(h, range, lines[i], static_cast<int>(i)));
        range = out.back().endRange;
    }
    return out;
}

// firstLine lets a caller print a single line under its real number, as the restart tool does.
std::string Format(const std::vector<LineResult>& result, int firstLine)
{
    std::string out;
    char buf[64];
    int lineNo = firstLine;
    for (const LineResult& r : result) {
        for (const Token& t : r.tokens) {
            std::snprintf(buf, sizeof buf, "%d:%d %d %d \"", lineNo, t.col, t.kind, t.len);
            out += buf;
            // Text is re-encoded to UTF-8 and only the quote, backslash and tab are escaped: a
            // token a"b prints as "a\"b".
            for (char c : EncodeUtf8(t.text)) {
                if (c == '"')
                    out += "\\\"";
                else if (c == '\\')
                    out += "\\\\";
                else if (c == '\t')
                    out += "\\t";
                else
                    out += c;
            }
            out += '"';
            if (t.id) {
                std::snprintf(buf, sizeof buf, " id=%d", *t.id);
                out += buf;
            }
            out += '\n';
        }
        // Every line, even one without tokens, ends with its end range, so the dump also shows the
        // state passed to the next line.
        std::snprintf(buf, sizeof buf, "%d range 0x%08X\n", lineNo, r.endRange);
        out += buf;
        ++lineNo;
    }
    return out;
}

}  // namespace kx::lexer::dump
