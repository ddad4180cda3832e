#pragma once

// The PHP code beautifier: rewrites the PHP parts of a document in one
// layout (a statement per line, indentation by nesting, blanks between
// tokens by rule, braces, wrapped long lines) from the web lexer's tokens,
// and copies everything outside PHP unchanged. It needs no parser.
//
// Whatever the rules do, the result is checked: the input and the output
// are read again and their tokens compared (PHP blanks, comments and the
// line ends of code aside). When they differ, the input comes back
// unchanged and the run counts as failed.

#include "codeintel/codeformatoptions.h"
#include "codeintel/codeparser.h"   // TCodeLines

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kx::lexer {
class TWebLexBase;
class TWebLexEngine;
class TWebLexHtmlSyn;
}

enum TCodeFormatCallbackType { cfctShow, cfctProgress, cfctHide };
using TCodeFormatCallback = std::function<void(TCodeFormatCallbackType type, int progress, int max)>;

// The text ends inside a PHP block of a file that is PHP from its first
// character: the output so far is the result.
class EWebLexCodeFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCodeFormatResult {
    enum TFailure {
        None,
        UnclosedPhpBlock,   // a mixed file ends inside PHP
        CodeChanged,        // the token check found more than layout changed
    };
    std::u16string Text;   // line breaks are CR LF
    bool Ok = true;
    TFailure Failure = None;
    QString Error;         // why it failed; empty when Ok

    QString TextAsQString() const { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }
};

// What the beautifier needs of an editor (the document editor gives it
// through an adapter; tests give a plain one). Lines and columns are 1-based.
class TCodeFormatEditor {
public:
    virtual ~TCodeFormatEditor() = default;
    virtual QStringList Lines() const = 0;
    virtual int CaretLine() const = 0;
    virtual int CaretColumn() const = 0;
    virtual int TopLine() const = 0;
    virtual void SetCaret(int column, int line) = 0;
    virtual void SetTopLine(int line) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Replaces the whole text; with undoable as one undo step.
    virtual void ReplaceText(const QString &text, bool undoable) = 0;
};

class TWebLexCodeFormat {
public:
    TWebLexCodeFormat();
    ~TWebLexCodeFormat();
    TWebLexCodeFormat(const TWebLexCodeFormat &) = delete;
    TWebLexCodeFormat &operator=(const TWebLexCodeFormat &) = delete;

    TCodeFormatOptions Options;
    // The highlighter to lex with (not owned). Without one, a private engine
    // and HTML highlighter are made on first use.
    kx::lexer::TWebLexBase *WebLex = nullptr;
    int ProgressUpdateTime = 500;   // milliseconds
    TCodeFormatCallback OnProgress;

    TCodeFormatResult Format(const TCodeLines &lines);
    TCodeFormatResult Format(const QStringList &lines);
    // Formats the source's lines into the target (the same editor for the
    // beautify commands); the caret stays at its token and on its screen
    // row. A failed run leaves the target as it was. Returns the OK flag.
    bool FormatEditor(TCodeFormatEditor &source, TCodeFormatEditor &target, bool undoable);

    // The lines of a text, split at CR LF, LF or CR; a text that ends with a
    // line break ends with an empty line, so formatting keeps that break.
    static TCodeLines SplitLines(std::u16string_view text, size_t expected = 0);

private:
    struct TCaret {
        int Line = -1;      // 0-based input position, -1: none
        int Column = 0;
        long Output = -1;   // output position of the token at the caret
    };
    TCodeFormatResult Run(const TCodeLines &lines, TCaret *caret);
    kx::lexer::TWebLexBase &Lexer();

    std::unique_ptr<kx::lexer::TWebLexEngine> FOwnEngine;
    std::unique_ptr<kx::lexer::TWebLexHtmlSyn> FOwnHighlighter;
};
