#pragma once
// Web searches: the seven engines, and the address of one search.

#include <QString>
#include <QUrl>

enum class TSearchEngine { PHP, Google, Live, Yahoo, Altavista, Wikipedia, Koders };
inline constexpr TSearchEngine kSearchEngines[] = {TSearchEngine::PHP,       TSearchEngine::Google,
                                                   TSearchEngine::Live,      TSearchEngine::Yahoo,
                                                   TSearchEngine::Altavista, TSearchEngine::Wikipedia,
                                                   TSearchEngine::Koders};

QString SearchEngineCaption(TSearchEngine engine);
// The setting that holds the engine's address; empty for PHP (fixed).
QString SearchEngineSetting(TSearchEngine engine);
// The PHP project's site, to which the searched word is appended.
inline const QString kPhpSearchAddress = QStringLiteral("https://www.php.net/");

// The engine's address followed by the percent-encoded text. Invalid (the
// caller opens the preferences instead) when the result is not an http or
// https address with a host, e.g. for a cleared setting.
QUrl WebSearchUrl(const QString& engineAddress, const QString& text);
