#pragma once
// The highlighters of the document editors. QScintilla lexers serve one
// editor each, so what the documents of one language share lives here: the
// colours of each language (from its colour file) and the SQL dialect. Every
// editor gets its own lexer made from them, and a change is announced so the
// open editors take it.

#include "documents/colourfile.h"
#include "documents/highlighterchoice.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class QColor;
class QFont;
class QsciLexer;

enum class TSqlDialect { Standard, MySQL, MSSQL2K, MSSQL7, Ingres, Interbase6, Oracle, Sybase };
// Menu captions of the dialects, in enum order.
const QStringList& sqlDialectNames();

// Makes the lexer of a web language (PHP, HTML, CSS, XML, JavaScript and the
// intelligent PHP/HTML one) for one editor; null when it has none for the item.
using TWebHighlighterFactory = std::function<QsciLexer*(TSyntaxItem item, QObject* parent)>;

// Style numbers of a lexer that a colour-file attribute paints.
struct TAttributeStyles {
  const char* name;
  QList<int> styles;
};

class THighlighterSet : public QObject {
  Q_OBJECT

public:
  explicit THighlighterSet(QObject* parent = nullptr);

  // The web-language lexers; until one is set, QScintilla's own HTML, CSS,
  // JavaScript and XML lexers stand in.
  void setWebFactory(TWebHighlighterFactory factory);

  // A new lexer for one editor, in the editor's font and background, with
  // the language's colours. `iniFile` picks the INI lexer for None.
  QsciLexer* createLexer(TSyntaxItem item, bool iniFile, const QFont& font, const QColor& paper,
                         QObject* parent) const;

  // Grows with every change of a language's look, so an editor can tell
  // that its lexer is stale.
  int generation(const QString& language) const;

  TSqlDialect sqlDialect() const { return m_sqlDialect; }
  void setSqlDialect(TSqlDialect dialect);

  // Colour-file stem of an item ("php2", "sql", "uri", ...); empty when its
  // colours are not kept in a file of its own.
  static QString colourLanguage(TSyntaxItem item, bool iniFile = false);
  // The attribute-to-style table of a generic language stem.
  static const QList<TAttributeStyles>& attributeStyles(const QString& language);

  // The four web languages ("php2", "html2", "css2", "js2") share one scheme
  // of 54 attributes, as they share one lexer engine.
  TColourScheme colours(const QString& language) const;
  // `announce` false leaves the announcement to a later announceChange(),
  // so that many changes cost the editors one new lexer.
  void setColours(const QString& language, const TColourScheme& scheme, bool announce = true);
  void announceChange() { emit changed(); }
  // Writes the missing colour files, then reads every file into the schemes.
  // Returns the failures, for the log.
  QStringList loadColourFiles(const QString& userFolder);
  // Reads one language's file again (a window choosing that highlighter).
  void reloadColourFile(const QString& userFolder, const QString& language);

signals:
  // Colours or the SQL dialect changed: editors make their lexers anew.
  void changed();

private:
  TWebHighlighterFactory m_webFactory;
  TSqlDialect m_sqlDialect = TSqlDialect::Standard;
  int m_generation = 0;  // changes that concern every language
  QHash<QString, int> m_generations;
  QHash<QString, TColourScheme> m_colours;
};
