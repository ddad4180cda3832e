// kestrix-format [--option NAME=VALUE]... FILE
//
// Formats a file with the PHP beautifier and writes the result to standard
// output, with the file's own line breaks. NAME is an option ("IndentLen")
// or its setting ("cb_ud_IndentLen"); VALUE a number, or true/false for a
// check box. Without options the beautifier's own defaults apply;
// --settings starts from the defaults of the editor's settings instead.
// Exits 1 with the reason on standard error when the beautifier refuses the
// file, 2 on a usage or read error.

#include "codeintel/codeformat.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kestrix-format [--settings] [--option NAME=VALUE]... FILE\n");
    return 2;
}

bool SetOption(TCodeFormatOptions &options, const std::string &assignment)
{
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    for (const TCodeBeautifierSetting &s : TCodeBeautifierData::Settings()) {
        if (name != s.Option && name != s.Control)
            continue;
        if (s.Type == TCodeBeautifierSetting::Check) {
            if (value == "1" || value == "true" || value == "on")
                options.*s.Flag = true;
            else if (value == "0" || value == "false" || value == "off")
                options.*s.Flag = false;
            else
                return false;
            return true;
        }
        char *end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0')
            return false;
        options.*s.Value = int(n);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    TWebLexCodeFormat formatter;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings") == 0) {
            formatter.Options = TCodeBeautifierData::DefaultOptions();
        } else if (std::strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
            if (!SetOption(formatter.Options, argv[++i])) {
                std::fprintf(stderr, "kestrix-format: unknown option or value: %s\n", argv[i]);
                return 2;
            }
        } else if (argv[i][0] == '-' || path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return Usage();

    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kestrix-format: cannot read %s\n", path);
        return 2;
    }
    const QByteArray bytes = file.readAll();
    // Text that is no valid UTF-8 is taken byte for byte, so that it comes
    // back unchanged.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    const bool latin1 = utf8.hasError();
    if (latin1)
        text = QString::fromLatin1(bytes);

    const qsizetype lf = text.indexOf(u'\n');
    const qsizetype cr = text.indexOf(u'\r');
    QString lineBreak = QStringLiteral("\n");
    if (cr >= 0 && (lf < 0 || cr < lf))
        lineBreak = (cr + 1 < text.size() && text[cr + 1] == u'\n') ? QStringLiteral("\r\n") : QStringLiteral("\r");

    const std::u16string_view view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    const TCodeFormatResult result = formatter.Format(TWebLexCodeFormat::SplitLines(view));
    if (!result.Ok) {
        std::fprintf(stderr, "%s: Formatting failed! %s\n", path, result.Error.toLocal8Bit().constData());
        return 1;
    }
    QString out = result.TextAsQString();
    if (lineBreak != QLatin1String("\r\n"))
        out.replace(QLatin1String("\r\n"), lineBreak);
    const QByteArray encoded = latin1 ? out.toLatin1() : out.toUtf8();
    std::fwrite(encoded.constData(), 1, size_t(encoded.size()), stdout);
    return 0;
}
