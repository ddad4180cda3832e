#pragma once
// The read-only code libraries of the "Code Libraries" page: which file each
// library is, and what a chosen node inserts. The rule depends only on the
// library, the node's depth, its picture and its text, so it is a plain
// function.

#include <QString>

namespace kx::library {

enum class TCodeLib {
    PHP,
    PhpDocumentor,
    Smarty,
    HTML,
    CSS,
    JavaScript,
    VBScript,
    SQL,
    Perl,
    Java,
    CSharp,
    Python,
    Ruby,
};
inline constexpr int kCodeLibCount = 13;

// The selector's caption ("PHP", "phpDocumentor", ...) and the file name
// ("codelib_php.xml") of a library index; empty for an index out of range.
QString CodeLibCaption(int library);
QString CodeLibFileName(int library);
// The folder of the library files under the program folder (which ends with "/").
QString CodeLibFolder(const QString &programFolder);

inline const char *const kCodeLibNotInstalled = "Code library was not installed!";
// The picture that marks the Smarty "comment" and "variable" entries.
inline constexpr int kSmartySpecialImage = 11;

// What choosing a node does.
struct TCodeLibAction {
    enum class Kind {
        Nothing,
        Wrap,          // WrapSelection(open, close)
        Replace,       // the selection becomes `open`, caret after it
        ManualLookup,  // the PHP manual page of `open`
    };
    Kind kind = Kind::Nothing;
    QString open;
    QString close;
    bool exit = false;    // stop without giving the focus back
    bool expand = false;  // then expand the node (not its children)

    friend bool operator==(const TCodeLibAction &, const TCodeLibAction &) = default;
};

// The insertion rule for a node of `library` at depth `level` (0 for the
// top nodes) with its picture and text; `hasDocument` whether a document is
// open.
TCodeLibAction CodeLibInsertion(int library, int level, int imageIndex, const QString &text, bool hasDocument);

}  // namespace kx::library
