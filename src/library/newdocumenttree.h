#pragma once
// The start page's "Document Types" tree and what its leaves make, and the
// highlighter a template of each category opens with.

#include "documents/highlighterchoice.h"

#include <QList>
#include <QString>

#include <optional>

namespace kx::library {

// Pictures of the tree: the root, a group (also the category nodes of the
// snippet and template trees) and a kind of document.
inline constexpr int kRootImage = 9;
inline constexpr int kGroupImage = 1;
inline constexpr int kLeafImage = 8;

struct TTreeNodeDecl {
    QString text;
    int image = kLeafImage;
    QList<TTreeNodeDecl> children;
};

// "Document Types" with the 13 kinds, "SQL" holding its eight dialects.
TTreeNodeDecl NewDocumentTree();

// What a leaf makes: the highlighter, the starting text, and for SQL the
// dialect (an index of the SQL dialects, else -1).
struct TNewDocumentKind {
    enum class Text { Empty, Php, Html };
    TSyntaxItem syntax = TSyntaxItem::None;
    Text text = Text::Empty;
    int sqlDialect = -1;
    friend bool operator==(const TNewDocumentKind &, const TNewDocumentKind &) = default;
};
// By the leaf's text in any letter case; nothing for other texts.
std::optional<TNewDocumentKind> NewDocumentKindOf(const QString &nodeText, bool intelligentHighlighting);

// The highlighter "Use" gives a new document made from a template of the
// category.
TSyntaxItem TemplateSyntax(int category, bool intelligentHighlighting);

}  // namespace kx::library
