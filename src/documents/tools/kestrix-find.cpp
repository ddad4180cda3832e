// kestrix-find [--regex] [--case] [--words] [--mask MASK] [--no-recurse] TEXT DIR
//
// Runs Find in Files without a window: one "PATH:LINE:COL" row per hit,
// then the summary line; files that could not be searched go to stderr.
// Exit status 0 with hits, 1 without, 2 when the search could not run.

#include "documents/search/findinfiles.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
  std::fputs("usage: kestrix-find [--regex] [--case] [--words] [--mask MASK] [--no-recurse] TEXT DIR\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  TFindInFilesQuery query;
  QStringList positional;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a == QLatin1String("--regex"))
      query.options.regularExpression = true;
    else if (a == QLatin1String("--case"))
      query.options.caseSensitive = true;
    else if (a == QLatin1String("--words"))
      query.options.wholeWords = true;
    else if (a == QLatin1String("--no-recurse"))
      query.recursive = false;
    else if (a == QLatin1String("--mask") && i + 1 < args.size())
      query.mask = args.at(++i);
    else if (a == QLatin1String("--"))
      positional << args.mid(i + 1), i = args.size();
    else if (a.startsWith(QLatin1String("--")))
      return usage();
    else
      positional << a;
  }
  if (positional.size() != 2)
    return usage();
  query.text = positional.at(0);
  query.folder = positional.at(1);

  // Rows are written as they are found, the way the result list fills.
  TFindInFilesSink sink;
  sink.hitsFound = [](const QString& path, const QList<TFileHit>& hits) {
    const QByteArray file = path.toUtf8();
    for (const TFileHit& hit : hits)
      std::printf("%s:%d:%d\n", file.constData(), hit.line, hit.column);
  };
  const TFindInFilesSummary summary = findInFiles(query, sink);
  for (const QString& skipped : summary.skipped)
    std::fprintf(stderr, "%s\n", qUtf8Printable(skipped));
  std::printf("%s\n", qUtf8Printable(findInFilesSummaryText(summary)));
  if (!summary.error.isEmpty())
    return 2;
  return summary.matches > 0 ? 0 : 1;
}
