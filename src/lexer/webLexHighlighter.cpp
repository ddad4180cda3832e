/*
 * Connects the lexing machine to a highlighter: each TWebLexBase owns a TWebLexInstance, turns a
 * UTF-16 line into the byte buffer the machine reads, and maps each token kind to an engine
 * attribute. SetLine lexes the first token at once; callers then read GetToken and
 * GetTokenAttribute and call Next until the end of the line. With no engine attached, every line
 * is a lone end-of-line token and attribute queries return null. An option change reaches
 * changed(), which refreshes the dialect's compare table and fires the change handler, and the
 * concrete classes set the start mode, the options and the embedded languages.
 */
#include "lexer/webLexHighlighter.h"

#include "lexer/webLexMachine.h"

namespace kx::lexer {

// Only sets the mode. Every derived constructor must call init before use, because m_options is
// dereferenced throughout.
TWebLexBase::TWebLexBase(TWebLexHighlighterMode mode)
{
    m_inst.mode = mode;
}

// Detaching unregisters from the engine, so the engine's highlighter list never holds a destroyed
// object.
TWebLexBase::~TWebLexBase()
{
    SetEngine(nullptr);
}

// The options object is owned here and calls back into this highlighter when it changes. The range
// is reset before UpdateOptions runs.
void TWebLexBase::init(std::unique_ptr<TWebLexOptionsBase> options)
{
    m_options = std::move(options);
    m_options->SetChangeCallback([this] { changed(); });
    m_activeSwitch = false;
    m_activeTypes = whtAllTypes;
    ResetRange();
    UpdateOptions();
}

void TWebLexBase::SetEngine(TWebLexEngine* engine)
{
    // The early return keeps a highlighter from being registered twice. The options then read the
    // new engine's option record, or none, which can change the dialect, so the compare table is
    // recomputed.
    if (engine == m_engine)
        return;
    if (m_engine)
        m_engine->RemoveNotifyHighlighter(this);
    m_engine = engine;
    if (m_engine)
        m_engine->AddNotifyHighlighter(this);
    m_options->SetEngineOptions(m_engine ? &m_engine->OptionRecord() : nullptr);
    m_inst.compareTable = machine::CompareTableFor(m_inst.options.MLDialect);
}

void TWebLexBase::SetActiveHighlighterSwitch(bool on)
{
    m_activeSwitch = on;
    // Switching off marks every type active, so GetTokenAttribute never falls back on the inactive
    // attribute.
    if (on)
        SetupActiveHighlighter();
    else
        m_activeTypes = whtAllTypes;
    changed();
}

void TWebLexBase::SetEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    changed();
}

void TWebLexBase::UpdateOptions()
{
    m_options->UpdateOptions();
    m_inst.compareTable = machine::CompareTableFor(m_inst.options.MLDialect);
    if (m_onChange)
        m_onChange();
}

void TWebLexBase::changed()
{
    // Any option change may switch the dialect, and with it the case rule.
    m_inst.compareTable = machine::CompareTableFor(m_inst.options.MLDialect);
    if (m_onChange)
        m_onChange();
}

void TWebLexBase::SetLine(std::u16string_view line, int lineNumber)
{
    // m_wideLine keeps the original text for GetToken. Because the conversion is one to one, byte
    // positions equal character positions: U+00E9 stays byte 0xE9 and U+20AC becomes "a".
    m_wideLine.assign(line);
    m_inst.tokenPos = 0;
    m_inst.run = 0;
    if (!m_engine) {
        m_inst.tokenKind = wtkEol;
        return;
    }
    // One byte per character: characters past Latin-1 become "a" (they continue
    // identifiers); NUL becomes a blank so the line ends only at its end.
    std::string& buf = m_inst.lineBuf;
    buf.resize(line.size());
    // Through a plain pointer: writes via the string would reload its data
    // pointer on every byte.
    char* out = buf.data();
    const char16_t* in = line.data();
    for (size_t i = 0, n = line.size(); i < n; ++i) {
        const char16_t c = in[i];
        out[i] = c == 0 ? ' ' : (c < 256 ? static_cast<char>(c) : 'a');
    }
    machine::SetLine(m_inst, lineNumber);
    // Lexes the first token, so it can be read right after SetLine.
    Next();
}

void TWebLexBase::Next()
{
    if (!m_engine) {
        m_inst.tokenKind = wtkEol;
        return;
    }
    machine::Next(m_inst);
}

std::u16string_view TWebLexBase::GetToken() const
{
    // Both ends are clamped to the line, so a token reaching past it yields a shorter or empty
    // view.
    const size_t pos = std::min<size_t>(m_inst.tokenPos, m_wideLine.size());
    const size_t end = std::min<size_t>(m_inst.run, m_wideLine.size());
    return std::u16string_view(m_wideLine).substr(pos, end > pos ? end - pos : 0);
}

const TWebLexAttribute* TWebLexBase::GetTokenAttribute() const
{
    // Token kinds from wtkEol on carry no attribute. A token in a language missing from
    // m_activeTypes is painted with the inactive attribute.
    if (!m_engine || m_inst.tokenKind >= wtkEol)
        return nullptr;
    if (!(m_activeTypes & HighlighterTypeBit(m_inst.curType)))
        return &m_engine->InactiveAttri();
    return m_engine->KindAttribute(m_inst.tokenKind, m_inst.cssRulesetWhitespace);
}

const TWebLexAttribute* TWebLexBase::GetDefaultAttribute(int index) const
{
    if (!m_engine)
        return nullptr;
    switch (index) {
    case DefaultComment: return &m_engine->Attr(m_inst.commentAttr);
    case DefaultString: return &m_engine->Attr(m_inst.stringAttr);
    case DefaultWhitespace: {
        if (m_enabled)
            return &m_engine->Attr(m_inst.whitespaceAttr);
        // While disabled, the whitespace attribute follows the start mode instead of the
        // instance's current one.
        switch (m_inst.mode) {
        case whmCss: return &m_engine->Attr(TWebLexAttrId::CssWhitespace);
        case whmEs: return &m_engine->Attr(TWebLexAttrId::EsWhitespace);
        case whmPhpFile: return &m_engine->Attr(TWebLexAttrId::PhpCliInlineText);
        default: return &m_engine->Attr(TWebLexAttrId::MLWhitespace);
        }
    }
    default: return nullptr;
    }
}

int TWebLexBase::GetPhpRange() const
{
    if (!m_engine)
        return wprCode;
    return machine::PhpGetRange(m_inst.range);
}

int TWebLexBase::GetCssRange() const
{
    if (!m_engine)
        return 0;
    // The CSS comment flag reports 13 in place of the stored range.
    return rw::CssComment::get(m_inst.range) ? 13 : static_cast<int>(rw::CssRange::get(m_inst.range));
}

int TWebLexBase::GetCssPropertyId() const
{
    if (!m_engine || m_inst.curType != whtCss)
        return -1;
    const int r = GetCssRange();
    // Only ranges 5 to 12 carry a property. The id is stored plus one, so a stored 0 gives -1.
    if (r < 5 || r > 12)
        return -1;
    return static_cast<int>(rw::CssPropId::get(m_inst.range)) - 1;
}

TWebLexHighlighterTypes TWebLexBase::GetHighlighterTypesAt(uint32_t range, std::u16string_view line, int lineNumber,
                                                           int column)
{
    // Relexes the line from range to find the languages at a 1-based column: column 5 means byte
    // 4. This overwrites the highlighter's range and line. Type values past whtPhpInEs count as
    // markup. The loop keeps the type, position and length of the last token that starts before
    // the column.
    const int p = column - 1;
    SetRange(range);
    TWebLexHighlighterType t = static_cast<TWebLexHighlighterType>(rw::Type::get(range));
    if (t > whtPhpInEs)
        t = whtMarkup;
    SetLine(line, lineNumber);
    int pos = GetTokenPos();
    int len = GetTokenLen();
    while (GetTokenPos() < p && !GetEol()) {
        t = m_inst.curType;
        pos = GetTokenPos();
        len = GetTokenLen();
        Next();
    }
    TWebLexHighlighterType type = t;
    // When the column lies at or past the end of that token, valueFlag picks the current type and
    // a language switch picks the previous one. PHP types collapse into whtPhpTypes.
    if (m_inst.valueFlag && p >= pos + len)
        type = m_inst.curType;
    else if (m_inst.switched && p >= pos + len)
        type = m_inst.prevType;
    return type <= whtEs ? HighlighterTypeBit(type) : whtPhpTypes;
}

// ---- markup queries ----

int TWebLexMLSyn::GetMLRange() const
{
    if (!Engine())
        return 0;
    return static_cast<int>(rw::MLRange::get(m_inst.range));
}

int TWebLexMLSyn::GetTagId() const
{
    if (!Engine() || m_inst.curType != whtMarkup)
        return -1;
    const int r = GetMLRange();
    // The tag id is stored plus one. Only tag-name, close-tag and key/value ranges report it.
    if (r == wmrTagName || r == wmrCloseTag || (r >= wmrTagKey && r <= wmrTagValueDouble))
        return static_cast<int>(rw::MLTagId::get(m_inst.range)) - 1;
    return -1;
}

int TWebLexMLSyn::GetTagKind() const
{
    if (!Engine() || m_inst.curType != whtMarkup)
        return 0;
    // Returns -1 for a close tag, 1 otherwise, and 0 outside markup.
    return GetMLRange() == wmrCloseTag ? -1 : 1;
}

// ---- concrete classes ----

TWebLexHtmlSyn::TWebLexHtmlSyn() : TWebLexMLSyn(whmMarkup)
{
    init(std::make_unique<TWebLexHtmlOptions>(&m_inst.options));
    // HTML embeds PHP, CSS and JavaScript; the other markup classes enable fewer.
    Options().SetPhpEmbeded(true);
    Options().SetCssEmbeded(true);
    Options().SetEsEmbeded(true);
}

TWebLexWmlSyn::TWebLexWmlSyn() : TWebLexMLSyn(whmMarkup)
{
    init(std::make_unique<TWebLexWmlOptions>(&m_inst.options));
    Options().SetPhpEmbeded(true);
}

TWebLexXmlSyn::TWebLexXmlSyn() : TWebLexMLSyn(whmMarkup)
{
    init(std::make_unique<TWebLexXmlOptions>(&m_inst.options));
    Options().SetPhpEmbeded(true);
    // "<?xml" would otherwise open PHP.
    Options().SetPhpShortOpenTag(false);
    // XML does not follow the engine options, so an engine-wide change leaves these settings as
    // they are.
    Options().SetUseEngineOptions(false);
}

TWebLexCssSyn::TWebLexCssSyn() : TWebLexBase(whmCss)
{
    init(std::make_unique<TWebLexCssOptions>(&m_inst.options));
}

TWebLexEsSyn::TWebLexEsSyn() : TWebLexBase(whmEs)
{
    init(std::make_unique<TWebLexEsOptions>(&m_inst.options));
}

TWebLexPhpCliSyn::TWebLexPhpCliSyn() : TWebLexBase(whmPhpFile)
{
    init(std::make_unique<TWebLexPhpCliOptions>(&m_inst.options));
    Options().SetPhpEmbeded(true);
}

TWebLexPhpPlainSyn::TWebLexPhpPlainSyn() : TWebLexBase(whmMarkup)
{
    init(std::make_unique<TWebLexPhpPlainOptions>(&m_inst.options));
}

std::string TWebLexHtmlSyn::GetSampleSourceText() const
{
    return "<!-- Sample page -->\n"
           "<html>\n"
           "<body>\n"
           "<form action=\"send.php\" method=\"post\">\n"
           "  <input type=\"text\" name=\"who\" />\n"
           "</form>\n"
           "<mytag>Copyright &copy; 2007</mytag>\n"
           "</body>\n"
           "</html>\n";
}

std::string TWebLexWmlSyn::GetSampleSourceText() const
{
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
           "<wml>\n"
           "<card id=\"first\" title=\"First\">\n"
           "<p><a href=\"#second\">Next card</a></p>\n"
           "</card>\n"
           "<card id=\"second\" title=\"Second\">\n"
           "<p>Time: <?php echo date('H:i'); ?></p>\n"
           "</card>\n"
           "</wml>\n";
}

std::string TWebLexCssSyn::GetSampleSourceText() const
{
    return "@import url(\"base.css\");\n"
           "@media screen {\n"
           "  body { color: #000; background: white; }\n"
           "  a:hover, a.menu { text-decoration: underline; }\n"
           "  mytag { colour: red; }  /* undefined selector and property */\n"
           "  p { margin: 1em -2px; width: 12foo; }\n"
           "}\n";
}

std::string TWebLexEsSyn::GetSampleSourceText() const
{
    return "// Sum of a list\n"
           "function sum(list) {\n"
           "  var total = 0, i;\n"
           "  for (i = 0; i < list.length; i++)\n"
           "    total += list[i] * 1.5;\n"
           "  document.write(\"Total: \" + total + '\\n');\n"
           "  return total # 0x1F;\n"
           "}\n";
}

std::string TWebLexPhpCliSyn::GetSampleSourceText() const
{
    return "<?php\n"
           "# shell comment\n"
           "// line comment\n"
           "/* block comment */\n"
           "/**\n"
           " * Greets someone.\n"
           " * @param string $name\n"
           " */\n"
           "function greet($name)\n"
           "{\n"
           "    echo \"Hello $name\", PHP_EOL;\n"
           "    $text = <<<EOT\n"
           "Heredoc for $name\n"
           "EOT;\n"
           "    return 0x1g;\n"
           "}\n"
           "?>\n";
}

std::string TWebLexPhpPlainSyn::GetSampleSourceText() const
{
    return "# shell comment\n"
           "// line comment\n"
           "/* block comment */\n"
           "/**\n"
           " * Greets someone.\n"
           " * @param string $name\n"
           " */\n"
           "function greet($name)\n"
           "{\n"
           "    echo \"Hello $name\", PHP_EOL;\n"
           "    $text = <<<EOT\n"
           "Heredoc for $name\n"
           "EOT;\n"
           "    return 0x1g;\n"
           "}\n";
}

}  // namespace kx::lexer
