#pragma once

#include "platform/fileresult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kx {

// The 8-bit code page of the user data files (the code-page setting).
// Code page 0, the system default, is Windows-1252 whatever the locale says.
class CodePage {
public:
    explicit CodePage(int number = 0);
    // The setting edtCodePages holds the number as text; a page that cannot
    // be made current means 0 (codePageOfSetting).
    static CodePage fromSetting(QStringView text);

    int number() const { return m_number; }
    const QByteArray &name() const { return m_name; }

    // nullopt when the bytes are not valid in this code page.
    std::optional<QString> decode(const QByteArray &bytes) const;
    // nullopt when a character has no byte in this code page: such text is
    // reported, never written with substitutes.
    std::optional<QByteArray> encode(QStringView text) const;

private:
    int m_number = 0;
    QByteArray m_name;
};

// Splits text at CR LF, CR or LF; a break after the last line adds no empty line.
QStringList SplitLines(QStringView text);

// 8-bit text, one entry per line, each line ended by CR LF. Lines that the
// code page cannot hold make the file UTF-8 with a byte-order mark instead,
// which the reader takes as well.
LoadResult<QStringList> ReadTextLines(const QString &path, const CodePage &codePage);
SaveResult WriteTextLines(const QString &path, const QStringList &lines, const CodePage &codePage);

// Text of the hidden editors (template, file-browser lines, indent text):
// a file with a UTF-16 byte-order mark (either order) is read as UTF-16 and
// written back as UTF-16 little-endian with FF FE; any other file is 8-bit
// text and is written back in the code page. A text never loaded is UTF-16.
struct EditorText {
    QString text;  // lines separated by '\n'; CR LF in the file
    bool utf16 = true;

    QString firstLine() const { return text.section(u'\n', 0, 0); }
    friend bool operator==(const EditorText &, const EditorText &) = default;
};
LoadResult<EditorText> ReadEditorText(const QString &path, const CodePage &codePage);
// 8-bit text that the code page cannot hold is written as UTF-16 instead.
QByteArray EncodeEditorText(const EditorText &text, const CodePage &codePage);
SaveResult WriteEditorText(const QString &path, const EditorText &text, const CodePage &codePage);

}  // namespace kx
