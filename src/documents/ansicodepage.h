#pragma once

#include "documents/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// One row of the code-page choice: number and display name.
struct TEncodingRecord {
  qint32 number = 0;
  QString name;
};

// The 21 rows offered for the "ANSI" code page, in their order; row 0
// (number 0) stands for the system default.
const QList<TEncodingRecord>& codePageTable();

// "ANSI" when the code-page setting is 0 and the locale has no 8-bit page
// of the table (a UTF-8 system): Western European. See startupCodePage().
inline constexpr qint32 kDefaultCodePage = 1252;

// The code page a setting makes current: a number of the table above whose
// converter is available; anything else (no number, 3 for "the thread's
// page", a page the table lacks) is ignored and leaves the start-up page, 0.
// The documents and the user data files both go by this.
qint32 codePageOfSetting(QStringView setting);

// Converts between "ANSI" bytes of one code page and text. Both directions
// are checked to be lossless: a byte or character without an exact
// counterpart is reported, never replaced.
class TAnsiCodePage {
public:
  // 0 selects the start-up page (startupCodePage()). An unknown number
  // gives an invalid object.
  explicit TAnsiCodePage(qint32 codePage = 0);

  bool isValid() const { return !m_converterName.isEmpty(); }
  qint32 number() const { return m_number; }
  // The converter's name, e.g. "windows-1252" or "ISO-8859-15".
  QString converterName() const { return m_converterName; }

  TIoResult<QString> decode(QByteArrayView bytes) const;
  // The same text as UTF-8, without a detour through UTF-16.
  TIoResult<QByteArray> decodeToUtf8(QByteArrayView bytes) const;
  TIoResult<QByteArray> encode(QStringView text) const;

private:
  QString lossMessage(QByteArrayView bytes, qsizetype at) const;

  qint32 m_number = 0;
  QString m_converterName;
};
