#pragma once

// Declaration navigation and phpDoc blocks on the file shown in an editor.
// Commands wait (up to WaitTimeoutMs, serving the parser thread) until the
// file's declarations are current; check-only calls answer from what is
// parsed now, without waiting. The editor is written only after the list
// lock is released (its change report takes that lock again).

#include "codeintel/codeeditor.h"
#include "codeintel/codemodel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TWebLexCodeManager;
namespace kx::lexer {
class TWebLexEngine;
class TWebLexHtmlSyn;
} // namespace kx::lexer

struct TCodeClassDocFields {
    QString Package;
    QString Author;
    QString Copyright;
    QString Version;
    QString Access;
};

// The parameter's declared type, else the one its default value suggests.
QString GuessParameterType(const TCodeItem &parameter);
// The lines of a block (no line breaks), each starting with the indent.
QStringList FunctionDocBlock(const TCodeItem &function, bool returns, bool simple, const QString &indent);
QStringList ClassDocBlock(const TCodeItem &classItem, const TCodeClassDocFields &fields, const QString &indent = {});

// Declarations of a file container (and of its classes' and interfaces'
// members) for the kind set, sorted by line, then column.
std::vector<const TCodeItem *> CollectDeclarations(const TCodeFileContainer &container, TCodeItemKindSet kinds);

class TCodeNavigator {
public:
    explicit TCodeNavigator(TWebLexCodeManager &manager);
    ~TCodeNavigator();

    int WaitTimeoutMs = 2000;

    bool NextDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds);
    bool PreviousDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds);
    bool AddFunctionDoc(TCodeEditor *editor, bool checkOnly, bool simple, const QString &indent);
    bool AddClassDoc(TCodeEditor *editor, bool checkOnly, const QString &indent, const TCodeClassDocFields &fields);
    bool AddAllFunctionsDoc(TCodeEditor *editor, bool checkOnly, bool simple, const QString &indent);
    bool AddAllClassesDoc(TCodeEditor *editor, bool checkOnly, const QString &indent,
                          const TCodeClassDocFields &fields);

private:
    struct TBlock {
        int Line = 0;   // inserted above this line
        QStringList Lines;
    };
    struct TBody {
        const TCodeItem *Item = nullptr;
        TCodePosition End;
        bool Returns = false;
    };

    void PrepareLexer();
    bool MoveToDeclaration(TCodeEditor *editor, TCodeItemKindSet kinds, bool next);
    // The function or class whose body holds the caret.
    TBody FunctionAtCaret(TCodeEditor &editor, const TCodeFileContainer &container);
    TBody ClassAtCaret(TCodeEditor &editor, const TCodeFileContainer &container);
    TBody WalkBody(TCodeEditor &editor, const TCodeItem &item, bool markReturn);
    void WriteBlocks(TCodeEditor &editor, std::vector<TBlock> blocks, bool single);
    // One block above each declaration of KINDS in the editor's file.
    bool AddAllDocs(TCodeEditor *editor, bool checkOnly, TCodeItemKindSet kinds,
                    const std::function<QStringList(const TCodeItem &)> &block);

    TWebLexCodeManager &FManager;
    std::unique_ptr<kx::lexer::TWebLexEngine> FEngine;
    std::unique_ptr<kx::lexer::TWebLexHtmlSyn> FHighlighter;
};
