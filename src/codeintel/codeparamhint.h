#pragma once

// Parameter hints: while the caret stands in the argument list of a PHP
// call, the signatures of the functions of that name with the current
// parameter marked. The call is found by walking the lexer's tokens of the
// caret line and the 20 lines above it; the functions come from the
// catalogue and the parsed files. Main thread only.

#include "codeintel/codeeditor.h"
#include "codeintel/codemanager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace kx::lexer {
class TWebLexBase;
}

// One open call of the walk.
struct TCodeParamStackItem {
    QString Name;
    int Index = 0;          // current parameter, 0 for the first
    bool Member = false;    // after an arrow or a double colon
    TCodePosition Position; // just after the opening parenthesis
};

struct TCodeParamHintLine {
    bool Description = false;
    QString ClassName;     // methods
    QString Name;
    QStringList Params;    // "name", "[name='default']", "[name]"; "void" for none
    QString Text;          // a description line
    bool SeparatedText = false;   // Text holds " / " separators drawn bold

    bool SameSignature(const TCodeParamHintLine &other) const
    {
        return !Description && !other.Description && ClassName == other.ClassName && Name == other.Name
               && Params == other.Params;
    }
};

struct TCodeParamHint {
    QList<TCodeParamHintLine> Lines;
    int CurrentIndex = 0;          // the parameter drawn bold
    TCodePosition CallPosition;    // just after the call's opening parenthesis
    bool BelowCaret = false;       // the completion list is above the line: keep clear of it
    // The lines as rich text: class name navy, function name green, the
    // current parameter bold, optional ones in brackets, descriptions grey.
    QString RichText() const;
};

class TCodeParamHintProvider {
public:
    explicit TCodeParamHintProvider(TWebLexCodeManager &manager);
    ~TCodeParamHintProvider();

    // Fills the hint for the editor's caret; false when there is none.
    bool Request(TCodeEditor *editor, TCodeParamHint &hint);
    // The next request looks the functions up again.
    void ClearLastHintName();
    TCodeCompletionOptions Options = DefaultCompletionOptions;

private:
    bool FindCall(TCodeEditor *editor, TCodeParamStackItem &call);
    void LookUp(const QString &name, const std::vector<const TCodeFileContainer *> &files);

    TWebLexCodeManager &FManager;
    std::unique_ptr<kx::lexer::TWebLexBase> FHighlighter;
    std::u16string FLine;
    QString FLastName;
    uint64_t FGeneration = 0;
    std::vector<const TCodeItem *> FCandidates;
};
