// Markup lexing: HTML 4.01, XHTML 1.0, WML and XML, with the hand-over to CSS,
// JavaScript and PHP. One procedure per markup range; each makes one token.

#include "lexer/webLexLookup.h"
#include "lexer/webLexMachine.h"

namespace kx::lexer::machine {

namespace {

using I = TWebLexInstance;

// Tag and entity names take letters, digits and '_'; attribute keys take letters, '-' and ':' but
// no digits, so a key scan stops at the first digit.
bool IsNameByte(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsKeyByte(unsigned char c) { return IsLetter(c) || c == '-' || c == ':'; }

void SetRange(I& in, TWebLexMLRange r) { rw::MLRange::set(in.range, r); }
TWebLexMLDialect Dialect(const I& in) { return in.options.MLDialect; }
bool Xhtml(const I& in) { return UsesXhtmlRules(in.options.MLDialect); }
// The range stores the tag id plus one so that 0 means no known tag: a failed lookup returns -1,
// is stored as 0 and reads back as -1.
int TagId(const I& in) { return static_cast<int>(rw::MLTagId::get(in.range)) - 1; }
uint32_t TagFlags(const I& in)
{
    const int id = TagId(in);
    return id >= 0 ? lookup::MLTagFlags(id) : 0;
}

void Token(I& in, TWebLexTokenKind kind) { in.tokenKind = kind; }

// The line ends here: the construct goes on in the next line.
bool CheckNull(I& in)
{
    if (!in.atEnd())
        return false;
    in.tokenKind = wtkEol;
    return true;
}

// A "<" inside a scanning loop that would open PHP ends the current token.
bool StopsAtPhp(I& in) { return in.cur() == '<' && PhpCheckBegin(in, false); }

void TagKey(I& in);

// ---- text and references ----

void Ampersand(I& in)
{
    // Handles hex references like '&#x41;', decimal ones like '&#65;' and named ones like '&amp;'.
    // A reference missing its digits, a known name or the closing ';' is still one token, marked
    // as an error: '&#x;' takes all four bytes as an error, and '&amp' without ';' covers four
    // bytes.
    ++in.run;  // "&"
    TWebLexTokenKind kind = wtkMLEscape;
    if (in.cur() == '#') {
        ++in.run;
        if (in.sameChar(in.cur(), 'x')) {
            ++in.run;
            if (!IsHexDigit(in.ucur()))
                kind = wtkMLError;
            while (IsHexDigit(in.ucur()))
                ++in.run;
        } else if (IsDigit(in.ucur())) {
            while (IsDigit(in.ucur()))
                ++in.run;
        } else {
            kind = wtkMLError;
        }
    } else if (IsLetter(in.ucur())) {
        const uint32_t start = in.run;
        while (IsNameByte(in.ucur()))
            ++in.run;
        in.tokenStart = start;
        in.tokenLen = in.run - start;
        // XML names are checked against no table, so any name followed by ';' is a valid reference
        // there.
        if (Dialect(in) == mldXml) {
            in.wordId = -1;
        } else {
            in.wordId = lookup::MLEntityFind(in.line + start, in.run - start, Dialect(in));
            if (in.wordId < 0)
                kind = wtkMLError;
        }
    } else {
        kind = wtkMLError;
    }
    if (in.cur() == ';')
        ++in.run;
    else
        kind = wtkMLError;
    Token(in, kind);
}

void CommentEndBody(I& in)
{
    // Once '--' was seen, every byte up to the next '>' still belongs to the comment. Stopping at
    // the line end or before PHP leaves the range in wmrCommentEnd, so the search for '>' resumes
    // there.
    for (;;) {
        const char c = in.cur();
        if (c == '\0' || StopsAtPhp(in))
            break;
        ++in.run;
        if (c == '>') {
            SetRange(in, wmrText);
            break;
        }
    }
    Token(in, wtkMLComment);
}

void CommentBody(I& in)
{
    for (;;) {
        const char c = in.cur();
        if (c == '\0' || StopsAtPhp(in))
            break;
        // '-->' closes the comment at once; a bare '--' moves to wmrCommentEnd, where the next '>'
        // closes it, so '<!-- a -- b >' ends at the final '>'.
        if (c == '-' && in.peek() == '-') {
            if (in.peek(2) == '>') {
                in.run += 3;
                SetRange(in, wmrText);
                break;
            }
            in.run += 2;
            SetRange(in, wmrCommentEnd);
            if (in.atEnd() || StopsAtPhp(in))
                break;
            CommentEndBody(in);
            return;
        }
        ++in.run;
    }
    Token(in, wtkMLComment);
}

void BraceOpen(I& in)
{
    // A '<' that opens PHP is handed to PHP before markup reads any of it.
    if (PhpCheckBegin(in, true))
        return;
    ++in.run;  // "<"
    const char c = in.cur();
    // After '<!' only three forms are accepted: a comment, a CDATA section under XHTML rules, and
    // DOCTYPE compared through the dialect's case table and not followed by a letter; '<!DOCTYPEX'
    // and any other form leave '<!' as a two-byte error.
    if (c == '!') {
        ++in.run;
        if (in.match("--")) {
            in.run += 2;
            SetRange(in, wmrComment);
            if (in.atEnd() || StopsAtPhp(in)) {
                Token(in, wtkMLComment);
                return;
            }
            CommentBody(in);
            return;
        }
        if (Xhtml(in) && in.match("[CDATA[")) {
            in.run += 7;
            SetRange(in, wmrCData);
            Token(in, wtkMLTag);
            return;
        }
        if (in.matchCmp(in.run, "DOCTYPE") && !IsLetter(in.uat(in.run + 7))) {
            rw::MLDoctypeSub::set(in.range, 0);
            SetRange(in, wmrDoctype);
            Token(in, wtkMLTag);
            return;
        }
        Token(in, wtkMLError);
        return;
    }
    // '</' marks the tag as closing; under XHTML rules '<?' is taken in as well, and TagName later
    // checks that byte against the tag's PI flag. Without a letter next, '<', '</' or '<?' alone
    // is an error and the closing bit is reset.
    if (c == '/') {
        ++in.run;
        rw::MLClosing::set(in.range, 1);
    } else {
        if (c == '?' && Xhtml(in))
            ++in.run;
        rw::MLClosing::set(in.range, 0);
    }
    if (IsLetter(in.ucur())) {
        SetRange(in, wmrTagName);
        Token(in, wtkMLTag);
    } else {
        rw::MLClosing::set(in.range, 0);
        Token(in, wtkMLError);
    }
}

void Text(I& in)
{
    // A zero byte means the line's end, since reads past the line give 0 and the line holds no
    // NUL.
    const unsigned char c = in.ucur();
    if (c == 0) {
        Token(in, wtkEol);
    } else if (IsBlank(c)) {
        SkipBlanks(in);
        Token(in, wtkMLWhitespace);
    } else if (c == '&') {
        Ampersand(in);
    } else if (c == '<') {
        BraceOpen(in);
    } else if (c == '>') {
        ++in.run;
        Token(in, wtkMLError);
    } else {
        // A text run stops before blanks, '&', '<' and '>', so each of those starts its own token.
        ++in.run;
        for (;;) {
            const unsigned char d = in.ucur();
            if (d == 0 || IsBlank(d) || d == '&' || d == '<' || d == '>')
                break;
            ++in.run;
        }
        Token(in, wtkMLText);
    }
}

// ---- comments ----

// How every state inside a tag begins: the line's end, PHP opening here, or
// blanks between the tag's parts each make the token. True when one did.
bool TagStep(I& in)
{
    // Running these checks first in each tag state lets a tag span lines and be interrupted by PHP
    // between any two of its parts.
    if (CheckNull(in) || PhpCheckBegin(in, true))
        return true;
    if (SkipBlanks(in)) {
        Token(in, wtkMLWhitespace);
        return true;
    }
    return false;
}

void Comment(I& in)
{
    // Each token of a comment, including the first on a continued line, first checks for the
    // line's end and for PHP.
    if (CheckNull(in) || PhpCheckBegin(in, true))
        return;
    CommentBody(in);
}

void CommentEnd(I& in)
{
    if (CheckNull(in) || PhpCheckBegin(in, true))
        return;
    CommentEndBody(in);
}

// ---- tags ----

void TagName(I& in)
{
    if (!IsLetter(in.ucur())) {
        // Only reachable from a range word this lexer did not write.
        SetRange(in, wmrTagKey);
        TagKey(in);
        return;
    }
    const uint32_t start = in.run;
    while (IsNameByte(in.ucur()))
        ++in.run;
    // One ':' may join a prefix to the name; prefix and name are looked up as a single word.
    if (in.cur() == ':') {
        ++in.run;
        while (IsNameByte(in.ucur()))
            ++in.run;
    }
    const bool closing = rw::MLClosing::get(in.range) != 0;
    if (Dialect(in) == mldXml) {
        in.wordId = -1;
        Token(in, wtkMLTagName);
    } else {
        in.tokenStart = start;
        in.tokenLen = in.run - start;
        const int id = lookup::MLTagFind(in.line + start, in.run - start, Dialect(in), in.compareTable);
        in.wordId = id;
        // Stored even for unknown tags, so the later states of an opening tag read this tag's id
        // and flags.
        rw::MLTagId::set(in.range, static_cast<uint32_t>(id + 1));
        TWebLexTokenKind kind = id >= 0 ? wtkMLTagName : wtkMLTagNameUndef;
        if (id >= 0) {
            const uint32_t flags = lookup::MLTagFlags(id);
            // A closing tag of an element flagged empty is an error. For an opening tag the PI
            // flag must match whether '<?' opened it: for '<?xml' at the line start, start is 2
            // and run 5, so before(4) reads line[1], the '?'.
            if (closing) {
                if (flags & lookup::TagFlagEmpty)
                    kind = wtkMLError;
            } else {
                const bool openedByPI = in.before(in.run - start + 1) == '?';
                if (openedByPI != ((flags & lookup::TagFlagPI) != 0))
                    kind = wtkMLError;
            }
        }
        Token(in, kind);
    }
    SetRange(in, closing ? wmrCloseTag : wmrTagKey);
}

// After a closing tag's name only blanks and '>' are expected; anything else, up to a blank, '>'
// or PHP, is one error token.
void CloseTag(I& in)
{
    if (TagStep(in))
        return;
    if (in.cur() == '>') {
        ++in.run;
        SetRange(in, wmrText);
        Token(in, wtkMLTag);
        return;
    }
    ++in.run;
    for (;;) {
        const unsigned char c = in.ucur();
        if (c == 0 || IsBlank(c) || c == '>' || StopsAtPhp(in))
            break;
        ++in.run;
    }
    Token(in, wtkMLError);
}

// After the ">" that ends an opening tag: hand over to an embedded language.
void TagEnd(I& in)
{
    // run is just past '>', so two bytes back is the byte before it: after '/>' nothing is handed
    // over, and '<script/>' stays in markup.
    if (in.before(2) == '/') {
        SetRange(in, wmrText);
        return;
    }
    const int tag = TagId(in);
    // The switches are delayed, so the '>' token is still reported as markup and the embedded
    // language starts with the next token. A script whose language attribute had the value PHP
    // goes to PHP, with the host bits cleared first. When no branch applies the range returns to
    // text.
    if (tag == lookup::TagStyle && in.options.CssEmbeded) {
        SetHighlighterType(in, whtCss, true, true, true);
    } else if (tag == lookup::TagScript && rw::MLLangPhp::get(in.range) && in.options.PhpEmbeded) {
        rw::HostBits::set(in.range, 0);
        PhpBegin(in, 2);
    } else if (tag == lookup::TagScript && in.options.EsEmbeded) {
        SetHighlighterType(in, whtEs, true, true, true);
    } else {
        SetRange(in, wmrText);
    }
}

// In XML no names are looked up and no tag hands over to another language: '>' and '/>' return to
// text directly, and '?>' closes any tag.
void TagKeyXml(I& in)
{
    const char c = in.cur();
    if (in.match("?>")) {
        in.run += 2;
        SetRange(in, wmrText);
        Token(in, wtkMLTag);
    } else if (SkipBlanks(in)) {
        Token(in, wtkMLWhitespace);
    } else if (c == '/') {
        if (in.peek() == '>') {
            in.run += 2;
            SetRange(in, wmrText);
            Token(in, wtkMLTag);
        } else {
            ++in.run;
            Token(in, wtkMLError);
        }
    } else if (c == '>') {
        ++in.run;
        SetRange(in, wmrText);
        Token(in, wtkMLTag);
    } else if (IsLetter(static_cast<unsigned char>(c))) {
        while (IsKeyByte(in.ucur()))
            ++in.run;
        in.wordId = -1;
        SetRange(in, wmrTagKeyEq);
        Token(in, wtkMLTagKey);
    } else {
        ++in.run;
        SetRange(in, wmrTagKeyEq);
        Token(in, wtkMLError);
    }
}

void TagKey(I& in)
{
    if (CheckNull(in) || PhpCheckBegin(in, true))
        return;
    if (Dialect(in) == mldXml) {
        TagKeyXml(in);
        return;
    }
    const int tag = TagId(in);
    const uint32_t flags = TagFlags(in);
    const char c = in.cur();
    // For a tag flagged PI, '?>' closes it and a bare '>' also ends it, but as an error.
    if (tag >= 0 && (flags & lookup::TagFlagPI)) {
        if (in.match("?>")) {
            in.run += 2;
            SetRange(in, wmrText);
            Token(in, wtkMLTag);
            return;
        }
        if (c == '>') {
            ++in.run;
            SetRange(in, wmrText);
            Token(in, wtkMLError);
            return;
        }
    }
    if (SkipBlanks(in)) {
        Token(in, wtkMLWhitespace);
        return;
    }
    // '/' is only valid as '/>' on an XHTML element flagged empty; a '/' anywhere else is a
    // one-byte error and the tag goes on.
    if (c == '/') {
        if (Xhtml(in) && tag >= 0 && (flags & lookup::TagFlagEmpty) && in.peek() == '>') {
            in.run += 2;
            SetRange(in, wmrText);
            Token(in, wtkMLTag);
        } else {
            ++in.run;
            Token(in, wtkMLError);
        }
        return;
    }
    if (c == '>') {
        ++in.run;
        // Under XHTML rules an empty element must close with '/>': a plain '>' ends it as an
        // error, with no hand-over.
        if (Xhtml(in) && tag >= 0 && (flags & lookup::TagFlagEmpty)) {
            SetRange(in, wmrText);
            Token(in, wtkMLError);
            return;
        }
        Token(in, wtkMLTag);
        TagEnd(in);
        return;
    }
    if (IsLetter(static_cast<unsigned char>(c))) {
        const uint32_t start = in.run;
        while (IsKeyByte(in.ucur()))
            ++in.run;
        in.tokenStart = start;
        in.tokenLen = in.run - start;
        TWebLexTokenKind kind = wtkMLTagKeyUndef;
        if (tag >= 0) {
            const int id = lookup::MLAttrFind(in.line + start, in.run - start, Dialect(in), tag, in.compareTable);
            in.wordId = id;
            if (id >= 0)
                kind = wtkMLTagKey;
            // For script tags the range remembers whether this key is the language attribute, so
            // the value lexers can set the PHP bit from its value.
            if (tag == lookup::TagScript)
                rw::MLLangAttr::set(in.range, id == lookup::AttrLanguage ? 1 : 0);
        }
        SetRange(in, wmrTagKeyEq);
        Token(in, kind);
        return;
    }
    // Any other byte is a one-byte error; the range still moves to wmrTagKeyEq, so the next token
    // looks for '='.
    ++in.run;
    SetRange(in, wmrTagKeyEq);
    Token(in, wtkMLError);
}

void TagKeyEq(I& in)
{
    if (TagStep(in))
        return;
    if (in.cur() == '=') {
        ++in.run;
        SetRange(in, wmrTagValue);
        Token(in, wtkMLSymbol);
        return;
    }
    SetRange(in, wmrTagKey);
    TagKey(in);
    // An attribute without a value: the error shows on what follows it.
    if (Xhtml(in) && in.tokenKind != wtkEol)
        in.tokenKind = wtkMLError;
}

// True only when the token is exactly PHP in any ASCII case, with or without the given quotes:
// '"php"' is 5 bytes with quotes at 0 and 4 and matches, while '"php5"' is 6 bytes and does not.
bool IsPhpValue(const I& in, char quote)
{
    const uint32_t len = in.run - in.tokenPos;
    const uint32_t inner = quote ? 2 : 0;
    if (len != 3 + inner)
        return false;
    const char* p = in.line + in.tokenPos;
    if (quote && (p[0] != quote || p[4] != quote))
        return false;
    p += quote ? 1 : 0;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    return up(p[0]) == 'P' && up(p[1]) == 'H' && up(p[2]) == 'P';
}

// Quoted value after its opening quote (or resumed after PHP).
void QuotedBody(I& in, char quote)
{
    // Values never continue onto the next line: reaching the line end inside quotes makes the
    // token an error and returns to wmrTagKey.
    for (;;) {
        const char c = in.cur();
        if (c == '\0') {
            SetRange(in, wmrTagKey);
            Token(in, wtkMLError);
            return;
        }
        if (c == quote) {
            ++in.run;
            if (rw::MLLangAttr::get(in.range))
                rw::MLLangPhp::set(in.range, IsPhpValue(in, quote) ? 1 : 0);
            SetRange(in, wmrTagKey);
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        // PHP inside the value ends the token here but keeps the quoted range, so the markup after
        // the PHP part resumes the value through TagValueQuoted.
        if (StopsAtPhp(in)) {
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        ++in.run;
    }
}

void TagValue(I& in)
{
    if (TagStep(in))
        return;
    const char c = in.cur();
    if (c == '"' || c == '\'') {
        ++in.run;
        // A quote as the line's last byte is an error, since values do not span lines.
        if (in.atEnd()) {
            SetRange(in, wmrTagKey);
            Token(in, wtkMLError);
            return;
        }
        SetRange(in, c == '"' ? wmrTagValueDouble : wmrTagValueSingle);
        if (StopsAtPhp(in)) {
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        QuotedBody(in, c);
        return;
    }
    // A tag end where a value was expected is an error token, but TagEnd still runs, so a
    // hand-over to CSS or a script still happens.
    if (c == '>' || (Xhtml(in) && in.match("/>"))) {
        in.run += c == '>' ? 1 : 2;
        Token(in, wtkMLError);
        TagEnd(in);
        return;
    }
    // Unquoted values end at a blank, '>', an XHTML '/>' or PHP, and are errors under XHTML rules.
    ++in.run;
    for (;;) {
        const unsigned char d = in.ucur();
        if (d == 0 || IsBlank(d) || d == '>' || (Xhtml(in) && d == '/' && in.peek() == '>') || StopsAtPhp(in))
            break;
        ++in.run;
    }
    if (rw::MLLangAttr::get(in.range))
        rw::MLLangPhp::set(in.range, IsPhpValue(in, 0) ? 1 : 0);
    SetRange(in, wmrTagKey);
    Token(in, Xhtml(in) ? wtkMLError : wtkMLTagKeyValue);
}

void TagValueQuoted(I& in, char quote)
{
    if (in.atEnd()) {
        SetRange(in, wmrTagKey);
        Token(in, wtkEol);
        return;
    }
    if (PhpCheckBegin(in, true))
        return;
    QuotedBody(in, quote);
}

// ---- DOCTYPE and CDATA ----

void DoctypeLiteralBody(I& in, char quote)
{
    // MLDoctypeSub holds the DOCTYPE position: 0 before the keyword, 1 between parts, 2 inside a
    // single-quoted and 3 inside a double-quoted literal. The line's end inside a literal makes an
    // error and returns to 1.
    for (;;) {
        const char c = in.cur();
        if (c == '\0') {
            rw::MLDoctypeSub::set(in.range, 1);
            Token(in, wtkMLError);
            return;
        }
        if (c == quote) {
            ++in.run;
            rw::MLDoctypeSub::set(in.range, 1);
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        if (StopsAtPhp(in)) {
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        ++in.run;
    }
}

void Doctype(I& in)
{
    const uint32_t sub = rw::MLDoctypeSub::get(in.range);
    if (sub == 0) {
        if (CheckNull(in))
            return;
        // BraceOpen matched the seven bytes of DOCTYPE without taking them, so they form their own
        // token here after the '<!' token.
        for (int i = 0; i < 7 && !in.atEnd(); ++i)
            ++in.run;
        rw::MLDoctypeSub::set(in.range, 1);
        Token(in, wtkMLTagName);
        return;
    }
    // A literal left open before a PHP part continues here; at the line end it falls back to 1.
    if (sub >= 2) {
        if (in.atEnd()) {
            rw::MLDoctypeSub::set(in.range, 1);
            Token(in, wtkEol);
            return;
        }
        if (PhpCheckBegin(in, true))
            return;
        DoctypeLiteralBody(in, sub == 3 ? '"' : '\'');
        return;
    }
    if (TagStep(in))
        return;
    const char c = in.cur();
    if (c == '>') {
        ++in.run;
        rw::MLDoctypeSub::set(in.range, 0);
        SetRange(in, wmrText);
        Token(in, wtkMLTag);
    } else if (IsLetter(static_cast<unsigned char>(c))) {
        while (IsLetter(in.ucur()))
            ++in.run;
        Token(in, wtkMLTagKey);
    } else if (c == '"' || c == '\'') {
        ++in.run;
        if (in.atEnd()) {
            Token(in, wtkMLError);
            return;
        }
        rw::MLDoctypeSub::set(in.range, c == '"' ? 3 : 2);
        if (StopsAtPhp(in)) {
            Token(in, wtkMLTagKeyValueQuoted);
            return;
        }
        DoctypeLiteralBody(in, c);
    } else {
        ++in.run;
        Token(in, wtkMLError);
    }
}

void CData(I& in)
{
    if (TagStep(in))
        return;
    if (in.match("]]>")) {
        in.run += 3;
        SetRange(in, wmrText);
        Token(in, wtkMLTag);
        return;
    }
    // A text run stops at ']', so a ']' that does not begin ']]>' becomes the first byte of the
    // next text token.
    ++in.run;
    for (;;) {
        const unsigned char c = in.ucur();
        if (c == 0 || IsBlank(c) || c == ']' || StopsAtPhp(in))
            break;
        ++in.run;
    }
    Token(in, wtkMLText);
}

}  // namespace

void MLNext(TWebLexInstance& in)
{
    // tokenPos is set before any state procedure runs, so every token starts where the previous
    // one ended; the markup range field picks the procedure.
    in.tokenPos = in.run;
    switch (rw::MLRange::get(in.range)) {
    case wmrText: Text(in); break;
    case wmrComment: Comment(in); break;
    case wmrCommentEnd: CommentEnd(in); break;
    case wmrTagName: TagName(in); break;
    case wmrCloseTag: CloseTag(in); break;
    case wmrDoctype: Doctype(in); break;
    case wmrCData: CData(in); break;
    case wmrTagKey: TagKey(in); break;
    case wmrTagKeyEq: TagKeyEq(in); break;
    case wmrTagValue: TagValue(in); break;
    case wmrTagValueSingle: TagValueQuoted(in, '\''); break;
    case wmrTagValueDouble: TagValueQuoted(in, '"'); break;
    default:
        // 12-15 are never written by this lexer; treat as text.
        rw::MLRange::set(in.range, wmrText);
        Text(in);
        break;
    }
}

}  // namespace kx::lexer::machine
