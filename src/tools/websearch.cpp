/*
 * Maps each search engine to a caption and to the name of the setting that holds its address, and
 * builds one search's address by appending the percent-encoded text to that address; any result
 * that is not a usable http or https address comes back as an invalid QUrl.
 */
#include "tools/websearch.h"

QString SearchEngineCaption(TSearchEngine engine) {
  switch (engine) {
    case TSearchEngine::PHP: return QStringLiteral("PHP (php.net)");
    case TSearchEngine::Google: return QStringLiteral("Google");
    case TSearchEngine::Live: return QStringLiteral("Live Search (Microsoft)");
    case TSearchEngine::Yahoo: return QStringLiteral("Yahoo!");
    case TSearchEngine::Altavista: return QStringLiteral("Altavista");
    case TSearchEngine::Wikipedia: return QStringLiteral("Wikipedia");
    case TSearchEngine::Koders: return QStringLiteral("Koders");
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer, and gives
  // an empty caption.
  return {};
}

QString SearchEngineSetting(TSearchEngine engine) {
  switch (engine) {
    case TSearchEngine::PHP: return {};
    case TSearchEngine::Google: return QStringLiteral("edt_onlinesearch_google");
    case TSearchEngine::Live: return QStringLiteral("edt_onlinesearch_msn");
    case TSearchEngine::Yahoo: return QStringLiteral("edt_onlinesearch_yahoo");
    case TSearchEngine::Altavista: return QStringLiteral("edt_onlinesearch_altavista");
    case TSearchEngine::Wikipedia: return QStringLiteral("edt_onlinesearch_wikipedia");
    case TSearchEngine::Koders: return QStringLiteral("edt_onlinesearch_koders");
  }
  return {};
}

QUrl WebSearchUrl(const QString& engineAddress, const QString& text) {
  // trimmed() drops spaces around the configured address, and toPercentEncoding escapes every byte
  // outside letters, digits and "-._~". So "a b&c" becomes "a%20b%26c", and the text cannot add
  // path, query or fragment parts of its own.
  const QString address = engineAddress.trimmed() + QString::fromLatin1(QUrl::toPercentEncoding(text));
  // StrictMode makes QUrl reject malformed input instead of correcting it, so the isValid() check
  // below also catches a badly typed address.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A cleared setting leaves only the encoded text, e.g. "foo", which has no scheme and is
  // rejected here.
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty())
    return {};
  return url;
}
