#pragma once

#include <QString>
#include <QStringView>

class QXmlStreamWriter;

namespace kx {

// Drops the characters that XML 1.0 cannot carry at all, not even as
// character references (C0 controls other than tab, LF and CR, U+FFFE,
// U+FFFF and unpaired surrogates), so a written file always parses again.
QString XmlSafeText(QStringView text);

// Writes element text so it reads back exactly: CR and LF become character
// references, which a parser does not normalise.
void WriteExactText(QXmlStreamWriter &writer, QStringView text);

// Attribute values: tab, CR and LF as character references for the same reason.
void WriteExactAttribute(QXmlStreamWriter &writer, const QString &name, QStringView value);

}  // namespace kx
