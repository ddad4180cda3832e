/*
 * Creates the QScintilla lexer for each highlighter item and keeps the colour schemes that style
 * those lexers. THighlighterSet stores one scheme per storage key, and the web languages share one
 * key. It counts changes per key and globally, so generation() tells a window whether its lexer is
 * stale; the setters and loaders emit changed(). createLexer builds a lexer and sets its font and
 * paper. It then finds the attribute table of the item's colour language and applies each scheme
 * attribute to the style numbers listed under that attribute's name. Two custom lexers, one for
 * VBScript and one for plain text with addresses, style whole lines byte by byte.
 */
#include "documents/highlighters.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexerruby.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Styled text of a range, widened to whole lines; the lexers below know no
// construct that spans lines.
struct TLineRange {
  long start = 0;
  QByteArray bytes;
};

// Only the start is widened to its line start; the end stays as given. For example, start 15 on a
// line beginning at 10 with end 30 gives range.start 10 and 20 bytes. SCI_GETTEXTRANGE ends its
// copy with a NUL byte, so the buffer is one byte longer and is cut back afterwards.
TLineRange wholeLines(QsciScintilla* editor, int start, int end) {
  TLineRange range;
  const long firstLine = editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)start);
  range.start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
  // An end at or before the line start yields no bytes, and the lexers then style nothing.
  if (end <= range.start)
    return range;
  range.bytes.resize(end - range.start + 1);
  editor->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, range.start, (long)end, range.bytes.data());
  range.bytes.resize(end - range.start);
  return range;
}

bool isWordByte(char c) {
  // Bytes from 0x80 up count as word bytes, so the UTF-8 bytes of a non-ASCII letter stay inside
  // one identifier instead of becoming symbols.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (unsigned char)c >= 0x80;
}

// VBScript: comments, strings, numbers, reserved words.
class TVBScriptLexer : public QsciLexerCustom {
public:
  enum Style { Space, Comment, Identifier, Number, ReservedWord, String, Symbol };

  using QsciLexerCustom::QsciLexerCustom;

  const char* language() const override { return "VBScript"; }
  QString description(int style) const override {
    static const char* names[] = {"Space", "Comment", "Identifier", "Number", "Reserved Word", "String", "Symbol"};
    return style >= 0 && style <= Symbol ? QString::fromLatin1(names[style]) : QString();
  }

  // Styling runs in byte order from the line start. Every branch hands at least one byte to put,
  // which also advances i, so the loop ends and each byte gets exactly one style.
  void styleText(int start, int end) override {
    if (!editor())
      return;
    const TLineRange range = wholeLines(editor(), start, end);
    const QByteArray& s = range.bytes;
    startStyling(range.start);
    int i = 0;
    auto put = [&](int length, int style) {
      setStyling(length, style);
      i += length;
    };
    while (i < s.size()) {
      const char c = s[i];
      int j = i + 1;
      // A comment starts at an apostrophe or at "rem" as a whole word. matchWord checks the byte
      // before and this test checks the byte after, so "remark" and "xrem" stay identifiers. The
      // comment stops before the line break, which the space branch then takes.
      if (c == '\'' || (matchWord(s, i, "rem") && (i + 3 == s.size() || !isWordByte(s[i + 3])))) {
        while (j < s.size() && s[j] != '\n' && s[j] != '\r')
          ++j;
        put(j - i, Comment);
      } else if (c == '"') {
        // A string ends at the next quote, which it includes, or stops at a line break. For an
        // unclosed quote followed by ab at the range end, j reaches 3, and the min keeps the
        // length at 3 rather than 4.
        while (j < s.size() && s[j] != '"' && s[j] != '\n' && s[j] != '\r')
          ++j;
        put(std::min<int>(j + 1, s.size()) - i, String);
      } else if (c >= '0' && c <= '9') {
        // After a leading digit, letters, digits and dots all join the number, so "1.5e3" and
        // "12px" are each one Number run.
        while (j < s.size() && (isWordByte(s[j]) || s[j] == '.'))
          ++j;
        put(j - i, Number);
      } else if (isWordByte(c)) {
        while (j < s.size() && isWordByte(s[j]))
          ++j;
        // Lookup is on the lower-cased word, so "Dim", "DIM" and "dim" are all reserved.
        const QByteArray word = s.mid(i, j - i).toLower();
        put(j - i, reservedWords().contains(word) ? ReservedWord : Identifier);
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        put(1, Space);
      } else {
        put(1, Symbol);
      }
    }
  }

private:
  // mid past the end returns fewer bytes, so a word cut off by the range end never matches.
  static bool matchWord(const QByteArray& s, int i, const char* word) {
    const int n = int(qstrlen(word));
    return s.mid(i, n).toLower() == word && (i == 0 || !isWordByte(s[i - 1]));
  }
  static const QSet<QByteArray>& reservedWords() {
    // Built once, on first use, and holds lower-case words only, to suit the lower-cased lookup.
    static const QSet<QByteArray> words = [] {
      QSet<QByteArray> set;
      for (const char* w : {"and", "as", "byref", "byval", "call", "case", "class", "const", "dim", "do", "each",
                            "else", "elseif", "empty", "end", "eqv", "erase", "error", "exit", "explicit",
                            "false", "for", "function", "get", "goto", "if", "imp", "in", "is", "let", "loop",
                            "mod", "new", "next", "not", "nothing", "null", "on", "option", "or", "preserve",
                            "private", "property", "public", "randomize", "redim", "resume", "select", "set",
                            "step", "sub", "then", "to", "true", "until", "wend", "while", "with", "xor"})
        set.insert(w);
      return set;
    }();
    return words;
  }
};

// The plain highlighter: only web and e-mail addresses stand out.
class TUriLexer : public QsciLexerCustom {
public:
  enum Style { Text, Uri, VisitedUri };

  using QsciLexerCustom::QsciLexerCustom;

  const char* language() const override { return "URI"; }
  QString description(int style) const override {
    switch (style) {
      case Text: return QStringLiteral("Text");
      case Uri: return QStringLiteral("URI");
      case VisitedUri: return QStringLiteral("Visited URI");
    }
    return {};
  }

  void styleText(int start, int end) override {
    if (!editor())
      return;
    const TLineRange range = wholeLines(editor(), start, end);
    static const QRegularExpression address(
        QStringLiteral(R"((?:(?:https?|ftp|file|news|gopher|telnet)://|www\.|mailto:)[^\s"'<>()\[\]{}]+)"
                       R"(|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Matched on Latin-1 so that offsets are byte offsets.
    const QString text = QString::fromLatin1(range.bytes);
    // Matches come in order without overlap. Each gap before a match and the tail after the last
    // one get Text, so the sequential setStyling lengths add up to the whole range.
    startStyling(range.start);
    qsizetype done = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      if (m.capturedStart() > done)
        setStyling(int(m.capturedStart() - done), Text);
      setStyling(int(m.capturedLength()), Uri);
      done = m.capturedEnd();
    }
    if (text.size() > done)
      setStyling(int(text.size() - done), Text);
  }
};

// SQL with the words of the chosen dialect.
class TSqlLexer : public QsciLexerSQL {
public:
  TSqlLexer(TSqlDialect dialect, QObject* parent) : QsciLexerSQL(parent), m_dialect(dialect) {}

  // The returned pointer must outlive this call, so the combined list is kept in the mutable
  // member. Each call for set 1 rebuilds it from the base words and the dialect fixed at
  // construction.
  const char* keywords(int set) const override {
    if (set == 1) {
      m_words = QByteArray(QsciLexerSQL::keywords(1)) + ' ' + dialectWords(m_dialect);
      return m_words.constData();
    }
    if (set == 5)  // data types
      return "bigint binary bit blob boolean char date datetime decimal double float int integer "
             "longtext mediumint money nchar ntext number numeric nvarchar real smallint text time "
             "timestamp tinyint varbinary varchar varchar2 year";
    return QsciLexerSQL::keywords(set);
  }

private:
  // Standard adds no words, so set 1 is then the base list plus a trailing space.
  static const char* dialectWords(TSqlDialect dialect) {
    switch (dialect) {
      case TSqlDialect::MySQL:
        return "auto_increment engine unsigned zerofill limit show databases tables describe "
               "replace ignore straight_join sql_calc_found_rows regexp rlike";
      case TSqlDialect::MSSQL2K:
      case TSqlDialect::MSSQL7:
        return "top identity nolock go exec execute print raiserror tran clustered nonclustered";
      case TSqlDialect::Ingres: return "modify relocate register";
      case TSqlDialect::Interbase6: return "generator gen_id blob_filter shadow computed";
      case TSqlDialect::Oracle: return "rownum sysdate dual nvl decode sequence nextval currval connect prior";
      case TSqlDialect::Sybase: return "top identity go exec execute print raiserror tran";
      case TSqlDialect::Standard: break;
    }
    return "";
  }

  TSqlDialect m_dialect;
  mutable QByteArray m_words;
};

// The web languages share one engine and so one set of attributes.
QString storageKey(const QString& language) {
  // Every language isWebColourLanguage accepts maps to "web", so a scheme or counter change made
  // through one of them applies to all.
  return isWebColourLanguage(language) ? QStringLiteral("web") : language;
}

// When colourValueToArgb gives no value the result is an invalid QColor, which createLexer takes
// as "leave this colour unset".
QColor toColor(qint32 value) {
  const std::optional<quint32> argb = colourValueToArgb(value);
  return argb ? QColor::fromRgba(*argb) : QColor();
}

}  // namespace

const QStringList& sqlDialectNames() {
  static const QStringList names = {QStringLiteral("Standard"), QStringLiteral("MySQL"),
                                    QStringLiteral("MSSQL 2K"), QStringLiteral("MSSQL 7"),
                                    QStringLiteral("Ingres"),   QStringLiteral("Interbase 6"),
                                    QStringLiteral("Oracle"),   QStringLiteral("Sybase")};
  return names;
}

THighlighterSet::THighlighterSet(QObject* parent) : QObject(parent) {}

void THighlighterSet::setWebFactory(TWebHighlighterFactory factory) {
  // The factory serves every web item, so the global counter is raised, and generation() changes
  // for every language at once.
  m_webFactory = std::move(factory);
  ++m_generation;
  emit changed();
}

void THighlighterSet::setSqlDialect(TSqlDialect dialect) {
  // Setting the current dialect again neither bumps the counter nor emits changed(), so windows
  // keep their lexers.
  if (dialect == m_sqlDialect)
    return;
  m_sqlDialect = dialect;
  // Only SQL lexers read the dialect, so only the "sql" counter moves.
  ++m_generations[QStringLiteral("sql")];
  emit changed();
}

QString THighlighterSet::colourLanguage(TSyntaxItem item, bool iniFile) {
  switch (item) {
    // Multi and INI files get an empty name. attributeStyles has no table for it, so their lexers
    // keep their own colours and no colour file is reloaded for them.
    case TSyntaxItem::Multi: return QString();
    case TSyntaxItem::PHP: return QStringLiteral("php2");
    case TSyntaxItem::HTML: return QStringLiteral("html2");
    case TSyntaxItem::CSS: return QStringLiteral("css2");
    case TSyntaxItem::XML: return QStringLiteral("xml");
    case TSyntaxItem::Perl: return QStringLiteral("perl");
    case TSyntaxItem::JS: return QStringLiteral("js2");
    case TSyntaxItem::VB: return QStringLiteral("vb");
    case TSyntaxItem::Java: return QStringLiteral("java");
    case TSyntaxItem::CSharp: return QStringLiteral("csharp");
    case TSyntaxItem::SQL: return QStringLiteral("sql");
    case TSyntaxItem::Python: return QStringLiteral("python");
    case TSyntaxItem::Ruby: return QStringLiteral("ruby");
    case TSyntaxItem::None: return iniFile ? QString() : QStringLiteral("uri");
  }
  return QString();
}

const QList<TAttributeStyles>& THighlighterSet::attributeStyles(const QString& language) {
  using Sql = QsciLexerSQL;
  using Perl = QsciLexerPerl;
  using Cpp = QsciLexerCPP;
  using Py = QsciLexerPython;
  using Rb = QsciLexerRuby;
  using Xml = QsciLexerXML;
  // Unknown languages get this shared empty list, so the returned reference stays valid for the
  // program's life.
  static const QList<TAttributeStyles> none;
  // Built once, on first call. Each entry maps an attribute name from the colour files to the
  // lexer styles it paints. A style may sit under several names, as Python's Float, Hexadecimal,
  // Octal and Number all use Py::Number. createLexer walks the scheme in order, so the last
  // matching attribute wins.
  static const QHash<QString, QList<TAttributeStyles>> tables = {
      {QStringLiteral("sql"),
       {{"Comment", {Sql::Comment, Sql::CommentLine, Sql::CommentDoc, Sql::CommentLineHash, Sql::PlusComment}},
        {"Data Type", {Sql::KeywordSet5}},
        {"Default Packages", {Sql::CommentDocKeyword}},
        {"Exception", {Sql::CommentDocKeywordError}},
        {"Function", {Sql::KeywordSet6}},
        {"Identifier", {Sql::Identifier, Sql::QuotedIdentifier}},
        {"Number", {Sql::Number}},
        {"PL/SQL Reserved Word", {Sql::KeywordSet7}},
        {"Reserved Word", {Sql::Keyword}},
        {"Space", {Sql::Default}},
        {"SQL*Plus Command", {Sql::PlusKeyword, Sql::PlusPrompt}},
        {"String", {Sql::DoubleQuotedString, Sql::SingleQuotedString}},
        {"Symbol", {Sql::Operator, Sql::QuotedOperator}},
        {"Table Name", {Sql::KeywordSet8}},
        {"Variable", {Sql::PlusPrompt}}}},
      {QStringLiteral("perl"),
       {{"Comment", {Perl::Comment, Perl::POD, Perl::PODVerbatim}},
        {"Identifier", {Perl::Identifier, Perl::FormatIdentifier}},
        {"Illegal Char", {Perl::Error}},
        {"Number", {Perl::Number}},
        {"Operator", {Perl::Operator}},
        {"Pragma", {Perl::DataSection}},
        {"Reserved Word", {Perl::Keyword}},
        {"Space", {Perl::Default}},
        {"String",
         {Perl::DoubleQuotedString, Perl::SingleQuotedString, Perl::Backticks, Perl::QuotedStringQ,
          Perl::QuotedStringQQ, Perl::QuotedStringQX, Perl::QuotedStringQW, Perl::SingleQuotedHereDocument,
          Perl::DoubleQuotedHereDocument, Perl::BacktickHereDocument, Perl::HereDocumentDelimiter}},
        {"Symbol", {Perl::Regex, Perl::Substitution, Perl::QuotedStringQR, Perl::Translation}},
        {"Variable", {Perl::Scalar, Perl::Array, Perl::Hash, Perl::SymbolTable}}}},
      {QStringLiteral("java"),
       {{"Comment", {Cpp::Comment, Cpp::CommentLine}},
        {"Documentation", {Cpp::CommentDoc, Cpp::CommentLineDoc, Cpp::CommentDocKeyword}},
        {"Identifier", {Cpp::Identifier, Cpp::GlobalClass}},
        {"Invalid Symbol", {Cpp::UnclosedString, Cpp::CommentDocKeywordError}},
        {"Number", {Cpp::Number}},
        {"Reserved Word", {Cpp::Keyword}},
        {"Space", {Cpp::Default}},
        {"String", {Cpp::DoubleQuotedString, Cpp::SingleQuotedString}},
        {"Symbol", {Cpp::Operator}}}},
      {QStringLiteral("csharp"),
       {{"Assembler", {Cpp::UUID}},
        {"Comment", {Cpp::Comment, Cpp::CommentLine, Cpp::CommentDoc, Cpp::CommentLineDoc}},
        {"Identifier", {Cpp::Identifier, Cpp::GlobalClass}},
        {"Illegal Char", {Cpp::UnclosedString}},
        {"Number", {Cpp::Number}},
        {"Preprocessor", {Cpp::PreProcessor}},
        {"Reserved Word", {Cpp::Keyword}},
        {"Space", {Cpp::Default}},
        {"String", {Cpp::DoubleQuotedString, Cpp::SingleQuotedString, Cpp::VerbatimString}},
        {"Symbol", {Cpp::Operator}}}},
      {QStringLiteral("python"),
       {{"Comment", {Py::Comment, Py::CommentBlock}},
        {"Documentation", {Py::TripleSingleQuotedString, Py::TripleDoubleQuotedString}},
        {"Float", {Py::Number}},
        {"Hexadecimal", {Py::Number}},
        {"Identifier", {Py::Identifier, Py::ClassName, Py::FunctionMethodName}},
        {"Non-reserved Keyword", {Py::HighlightedIdentifier}},
        {"Number", {Py::Number}},
        {"Octal", {Py::Number}},
        {"Reserved Word", {Py::Keyword}},
        {"Space", {Py::Default}},
        {"String",
         {Py::DoubleQuotedString, Py::SingleQuotedString, Py::DoubleQuotedFString, Py::SingleQuotedFString}},
        {"Symbol", {Py::Operator}},
        {"Syntax Error", {Py::UnclosedString}},
        {"System Functions and Variables", {Py::Decorator}}}},
      {QStringLiteral("ruby"),
       {{"Comment", {Rb::Comment, Rb::POD}},
        {"Identifier", {Rb::Identifier, Rb::ClassName, Rb::FunctionMethodName, Rb::ModuleName,
                        Rb::InstanceVariable, Rb::ClassVariable, Rb::Global}},
        {"Number", {Rb::Number}},
        {"Reserved Word", {Rb::Keyword}},
        {"Second Reserved Word", {Rb::DemotedKeyword}},
        {"Space", {Rb::Default}},
        {"String",
         {Rb::DoubleQuotedString, Rb::SingleQuotedString, Rb::HereDocument, Rb::PercentStringq,
          Rb::PercentStringQ, Rb::PercentStringx, Rb::PercentStringw, Rb::Backticks}},
        {"Symbol", {Rb::Operator, Rb::Symbol, Rb::Regex, Rb::PercentStringr}}}},
      {QStringLiteral("vb"),
       {{"Comment", {TVBScriptLexer::Comment}},
        {"Identifier", {TVBScriptLexer::Identifier}},
        {"Number", {TVBScriptLexer::Number}},
        {"Reserved Word", {TVBScriptLexer::ReservedWord}},
        {"Space", {TVBScriptLexer::Space}},
        {"String", {TVBScriptLexer::String}},
        {"Symbol", {TVBScriptLexer::Symbol}}}},
      {QStringLiteral("uri"), {{"URI", {TUriLexer::Uri}}, {"Visited URI", {TUriLexer::VisitedUri}}}},
      {QStringLiteral("xml"),
       {{"Attribute", {Xml::Attribute, Xml::UnknownAttribute}},
        {"CDATA", {Xml::CDATA}},
        {"Comment", {Xml::HTMLComment, Xml::SGMLComment}},
        {"Declaration",
         {Xml::SGMLDefault, Xml::SGMLCommand, Xml::SGMLParameter, Xml::SGMLDoubleQuotedString,
          Xml::SGMLSingleQuotedString, Xml::SGMLSpecial}},
        {"Entity", {Xml::Entity, Xml::SGMLEntity}},
        {"Processing Instruction", {Xml::XMLStart, Xml::XMLEnd}},
        {"String", {Xml::HTMLDoubleQuotedString, Xml::HTMLSingleQuotedString, Xml::HTMLValue}},
        {"Symbol", {Xml::OtherInTag, Xml::XMLTagEnd}},
        {"Tag", {Xml::Tag, Xml::UnknownTag}},
        {"Text", {Xml::Default}}}},
  };
  const auto it = tables.constFind(language);
  return it == tables.constEnd() ? none : *it;
}

TColourScheme THighlighterSet::colours(const QString& language) const {
  const auto it = m_colours.constFind(storageKey(language));
  // With nothing stored for the key, the defaults are returned but not stored, so reading leaves
  // the set unchanged.
  return it != m_colours.constEnd() ? *it : defaultColours(language);
}

int THighlighterSet::generation(const QString& language) const {
  // Adds the global and the per-key counter: global 2 and "sql" 3 give 5. In this file both only
  // grow, so any change to either yields a new sum.
  return m_generation + m_generations.value(storageKey(language));
}

void THighlighterSet::setColours(const QString& language, const TColourScheme& scheme, bool announce) {
  const QString key = storageKey(language);
  // An identical scheme is ignored, so an unchanged reload neither moves the counter nor rebuilds
  // lexers.
  if (m_colours.contains(key) && m_colours.value(key) == scheme)
    return;
  m_colours.insert(key, scheme);
  ++m_generations[key];
  // With announce off the counter still moves, so a caller can set several languages and signal
  // once.
  if (announce)
    emit changed();
}

QStringList THighlighterSet::loadColourFiles(const QString& userFolder) {
  QStringList failures;
  // Missing files are written first, from the current or default colours, so the reads below find
  // a file for each language.
  const TIoOutcome written =
      writeMissingColourFiles(userFolder, [this](const QString& language) { return colours(language); });
  if (!written.ok())
    failures << written.error;
  QStringList languages = colourFileLoadOrder();
  languages << QStringLiteral("uri");
  for (const QString& language : std::as_const(languages)) {
    // Each read starts from the current scheme, passed by reference. Only a successful read is
    // stored. A missing file is not reported; any other error is.
    TColourScheme scheme = colours(language);
    const TIoOutcome read = loadColourFile(colourFilePath(userFolder, language), scheme);
    if (read.ok())
      m_colours.insert(storageKey(language), scheme);
    else if (read.status != TIoStatus::NotFound)
      failures << read.error;
  }
  ++m_generation;
  emit changed();
  return failures;
}

void THighlighterSet::reloadColourFile(const QString& userFolder, const QString& language) {
  // An empty name is what colourLanguage gives for Multi and INI files.
  if (language.isEmpty())
    return;
  TColourScheme scheme = colours(language);
  // Stored only when the file loads and differs from the current scheme. setColours then bumps the
  // counter and emits changed().
  if (loadColourFile(colourFilePath(userFolder, language), scheme).ok() && scheme != colours(language))
    setColours(language, scheme);
}

QsciLexer* THighlighterSet::createLexer(TSyntaxItem item, bool iniFile, const QFont& font, const QColor& paper,
                                        QObject* parent) const {
  QsciLexer* lexer = nullptr;
  switch (item) {
    case TSyntaxItem::Multi:
    case TSyntaxItem::PHP:
    case TSyntaxItem::HTML:
    case TSyntaxItem::CSS:
    case TSyntaxItem::XML:
    case TSyntaxItem::JS:
      // A factory lexer is returned as it comes and skips the font, paper and colour steps below.
      // Without a factory, or when it returns null, a QScintilla lexer stands in, with HTML
      // serving Multi, PHP and HTML.
      if (m_webFactory && (lexer = m_webFactory(item, font, paper, parent)))
        return lexer;
      {
        if (item == TSyntaxItem::CSS)
          lexer = new QsciLexerCSS(parent);
        else if (item == TSyntaxItem::JS)
          lexer = new QsciLexerJavaScript(parent);
        else if (item == TSyntaxItem::XML)
          lexer = new QsciLexerXML(parent);
        else
          lexer = new QsciLexerHTML(parent);
      }
      break;
    case TSyntaxItem::Perl: lexer = new QsciLexerPerl(parent); break;
    case TSyntaxItem::VB: lexer = new TVBScriptLexer(parent); break;
    case TSyntaxItem::Java: lexer = new QsciLexerJava(parent); break;
    case TSyntaxItem::CSharp: lexer = new QsciLexerCSharp(parent); break;
    case TSyntaxItem::SQL: lexer = new TSqlLexer(m_sqlDialect, parent); break;
    case TSyntaxItem::Python: lexer = new QsciLexerPython(parent); break;
    case TSyntaxItem::Ruby: lexer = new QsciLexerRuby(parent); break;
    case TSyntaxItem::None:
      if (iniFile)
        lexer = new QsciLexerProperties(parent);
      else
        lexer = new TUriLexer(parent);
      break;
  }
  // Style -1 applies font and paper to every style as well as the defaults, so styles no attribute
  // names still match the editor.
  lexer->setDefaultFont(font);
  lexer->setFont(font, -1);
  lexer->setDefaultPaper(paper);
  lexer->setPaper(paper, -1);
  const QString language = colourLanguage(item, iniFile);
  const QList<TAttributeStyles>& table = attributeStyles(language);
  // Only sql, perl, java, csharp, python, ruby, vb, uri and xml have tables; other languages keep
  // the lexer's own colours.
  if (table.isEmpty())
    return lexer;
  // Generic lexers start plain; the colour files give every look.
  for (int style = 0; style < 128; ++style)
    lexer->setColor(QColor(Qt::black), style);
  for (const TColourAttribute& attribute : colours(language)) {
    for (const TAttributeStyles& entry : table) {
      // Names compare case-insensitively, so "reserved word" in a colour file still matches
      // "Reserved Word".
      if (attribute.name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0)
        continue;
      // Each styled font starts from the editor's font, so family and size stay, and only the flag
      // bits of attribute.style change.
      QFont styled = font;
      styled.setBold(attribute.style & csBold);
      styled.setItalic(attribute.style & csItalic);
      styled.setUnderline(attribute.style & csUnderline);
      styled.setStrikeOut(attribute.style & csStrikeOut);
      const QColor foreground = toColor(attribute.foreground);
      const QColor background = toColor(attribute.background);
      for (int style : entry.styles) {
        lexer->setFont(styled, style);
        // An invalid colour leaves the style at the black or the paper set above.
        if (foreground.isValid())
          lexer->setColor(foreground, style);
        if (background.isValid())
          lexer->setPaper(background, style);
      }
    }
  }
  return lexer;
}
