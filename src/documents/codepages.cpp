/*
 * Maps the locale's character set to a code page of the table by comparing ICU's canonical
 * converter names, and keeps which table pages can be opened and which one is current. The
 * constructor probes each positive table number once, so IsInstalled and SetCodePage afterwards
 * only consult that list. The row helpers are static and read codePageTable directly.
 * startupCodePage and ProgramCodePages each build their value on first call and keep it.
 */
#include "documents/codepages.h"

#include "documents/ansicodepage.h"

#include <unicode/ucnv.h>

#include <langinfo.h>

namespace {

// ICU's own name for a converter ("CP1251" and "windows-1251" give the
// same), empty when it has none.
QByteArray canonicalConverterName(const QByteArray& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.constData(), &status);
  if (U_FAILURE(status) || !conv)
    return {};
  // The name is copied into a QByteArray before ucnv_close, so the result does not depend on the
  // converter staying open.
  const QByteArray canonical(ucnv_getName(conv, &status));
  ucnv_close(conv);
  return U_FAILURE(status) ? QByteArray() : canonical;
}

}  // namespace

qint32 codePageOfCodeset(const QByteArray& codeset) {
  // A codeset ICU cannot open gives an empty name and skips the search, straight to
  // kDefaultCodePage.
  const QByteArray wanted = canonicalConverterName(codeset);
  if (!wanted.isEmpty()) {
    for (const TEncodingRecord& row : codePageTable()) {
      // Number 0 is the system default, not a page of its own, so it has no converter to compare.
      if (row.number == 0)
        continue;
      const TAnsiCodePage page(row.number);
      // Both sides are canonicalised, so "CP1251" finds the row whose converter is "windows-1251";
      // the first matching row wins.
      if (page.isValid() && canonicalConverterName(page.converterName().toLatin1()) == wanted)
        return row.number;
    }
  }
  return kDefaultCodePage;
}

qint32 startupCodePage() {
  // A function-local static: nl_langinfo is read once, and a later locale change does not alter
  // the result.
  static const qint32 page = codePageOfCodeset(QByteArray(nl_langinfo(CODESET)));
  return page;
}

TCodePages::TCodePages(qint32 startupPage, const TProbe& canOpen) : m_startup(startupPage) {
  for (const TEncodingRecord& row : codePageTable()) {
    // m_installed keeps the table's order. A given probe replaces the converter test entirely.
    if (row.number > 0 && (canOpen ? canOpen(row.number) : TAnsiCodePage(row.number).isValid()))
      m_installed << row.number;
  }
}

bool TCodePages::IsInstalled(qint32 number) const {
  return number > 0 && m_installed.contains(number);
}

bool TCodePages::SetCodePage(qint32 number) {
  // 0 is always accepted, even though it is never in m_installed.
  if (number == 0) {
    m_current = 0;
    return true;
  }
  if (!IsInstalled(number))
    return false;
  m_current = number;
  return true;
}

QStringList TCodePages::CodePageNames() {
  QStringList names;
  for (const TEncodingRecord& row : codePageTable())
    names << row.name;
  return names;
}

qint32 TCodePages::CodePageAt(int row) {
  const QList<TEncodingRecord>& table = codePageTable();
  return row >= 0 && row < table.size() ? table.at(row).number : 0;
}

int TCodePages::RowOfCodePage(qint32 number) {
  const QList<TEncodingRecord>& table = codePageTable();
  for (int row = 0; row < table.size(); ++row) {
    if (table.at(row).number == number)
      return row;
  }
  // Row 0 is also the answer for a number that no row holds.
  return 0;
}

TCodePages& ProgramCodePages() {
  static TCodePages pages;
  return pages;
}
