// Developer tool: prints the declarations the parser finds in PHP files
// and, with --caret, the completion scope there.
//
//   kestrix-parse FILE... [--caret LINE:COL]

#include "parseDump.h"

#include "codeintel/codemodel.h"
#include "codeintel/codeparser.h"

#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kestrix-parse FILE... [--caret LINE:COL]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> files;
    int caretLine = 0;
    int caretColumn = 0;
    // A lone "-" counts as a file name; any longer argument starting with '-' other than --caret
    // prints usage. A caret must be at least 1:1.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--caret") {
            if (i + 1 >= argc || std::sscanf(argv[++i], "%d:%d", &caretLine, &caretColumn) != 2 || caretLine < 1
                || caretColumn < 1)
                return usage();
        } else if (a.size() > 1 && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty())
        return usage();

    // An unreadable file sets the exit status to 1, but the remaining files are still parsed.
    int status = 0;
    TCodeItemManager manager;
    {
        TCodeParser parser(manager);
        TCodeFileContainer container(manager);
        TCodeCompletionScope scope(manager);
        for (const std::string &path : files) {
            QFile file(QString::fromStdString(path));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "kestrix-parse: cannot read '%s'\n", path.c_str());
                status = 1;
                continue;
            }
            const TCodeSource source = TCodeSource::FromUtf8(file.readAll());
            container.FileName = QString::fromStdString(path);
            // The same caret position is used for every file named.
            if (caretLine > 0)
                parser.ParseForCompletion(source.Lines, container, scope, caretColumn, caretLine);
            else
                parser.Parse(source.Lines, container);
            std::cout << codeintel::dump::Declarations(path, container);
            if (caretLine > 0)
                std::cout << codeintel::dump::Scope(scope);
            // The scope may point into this file's classes.
            scope.Reset();
            // The one container is reused, so it is cleared before the next file is parsed.
            container.Clear();
        }
    }
    return status;
}
