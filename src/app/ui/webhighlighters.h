#pragma once
// The web-language highlighters of the main window: one lexer engine shared
// by all of them (so its attribute colours are the web colour scheme) and one
// style model per highlighter of the menu, which every document of that
// highlighter follows through its own editor lexer.

#include "documents/highlighterchoice.h"

#include <QObject>

#include <map>
#include <memory>

class QColor;
class QFont;
class QsciLexer;
class THighlighterSet;
class TWebLexStyleModel;
namespace kx::lexer {
class TWebLexEngine;
}

class TWebHighlighters : public QObject
{
    Q_OBJECT
public:
    // Registers itself as `set`'s web factory and follows its colour changes.
    TWebHighlighters(THighlighterSet &set, QObject *parent = nullptr);
    ~TWebHighlighters() override;

    // The language versions of the preferences, by their item indexes.
    void SetVersions(int phpVersion, int cssVersion, int htmlVersion);
    // The PHP open tags "<?" and "<%" besides "<?php".
    void SetPhpTags(bool shortOpenTag, bool aspTags);
    // Intelligent highlighting: everything outside the language at the caret
    // drawn with the inactive-code colours.
    void SetInactiveCode(bool on, const QColor &foreground, const QColor &background);
    // That switch alone (printing turns it off for a while).
    bool ActiveHighlighterSwitch() const;
    void SetActiveHighlighterSwitch(bool on);

    // A lexer for the document window `parent` (the owner of the editor);
    // null when the item has no web highlighter.
    QsciLexer *Create(TSyntaxItem item, const QFont &font, const QColor &paper, QObject *parent);

    TWebLexStyleModel *Model(TSyntaxItem item) const;
    kx::lexer::TWebLexEngine &Engine() { return *m_engine; }

    // The web colour scheme into the engine's attributes.
    void ApplyColours();

private:
    THighlighterSet &m_set;
    std::unique_ptr<kx::lexer::TWebLexEngine> m_engine;
    std::map<TSyntaxItem, TWebLexStyleModel *> m_models;
};
