#pragma once
// What the preferences dialog needs of the program: the settings it edits,
// the folders its files lie in, the highlighters and code pages it changes,
// and the place its results go.

#include <QString>

class TCodePages;
class THighlighterSet;
namespace kx {
class SettingsData;
}

// The options the shared lexer keeps copies of, as the settings give them
// (drop-down indexes and the two PHP tag switches).
struct TLexerOptions {
    int phpVersion = 1;
    int cssVersion = 1;
    int htmlVersion = 1;
    bool shortOpenTag = true;
    bool aspTags = false;
    friend bool operator==(const TLexerOptions &, const TLexerOptions &) = default;
};

class IPreferencesHost {
public:
    virtual ~IPreferencesHost() = default;

    virtual const kx::SettingsData &CurrentSettings() const = 0;
    virtual QString UserFolder() const = 0;     // ends with "/"
    virtual QString ProgramFolder() const = 0;  // ends with "/"
    virtual THighlighterSet &Highlighters() = 0;
    virtual TCodePages &CodePages() = 0;
    // The template of new PHP documents (not one of the settings).
    virtual QString PhpTemplate() const = 0;

    // The shared lexer as it is now, and a preview while the dialog is
    // open; the dialog puts the lexer back when it is closed without Apply.
    virtual TLexerOptions LexerOptions() const = 0;
    virtual void PreviewLexerOptions(const TLexerOptions &options) = 0;

    // Apply: the edited settings and template; `refreshDocuments` when the
    // open documents are to take them now.
    virtual void ApplyPreferences(const kx::SettingsData &values, const QString &phpTemplate,
                                  bool refreshDocuments) = 0;

    virtual void CheckForUpdate() = 0;
    // An http or https address in the desktop's browser.
    virtual bool OpenWebPage(const QString &address) = 0;
};
