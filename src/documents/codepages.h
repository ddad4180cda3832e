#pragma once
// Which "ANSI" code page the program's 8-bit text conversions use: the one
// it started with, the one in force now, and which of the offered pages can
// be made current at all.

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// The start-up page of a locale whose character set is `codeset` (as
// nl_langinfo gives it): the locale's own page when it is one of the 8-bit
// pages offered, otherwise Windows-1252. A UTF-8 locale has no 8-bit page,
// and taking UTF-8 for "ANSI" would turn every 8-bit file into U+FFFD.
qint32 codePageOfCodeset(const QByteArray& codeset);
// The same for the running program's locale, worked out once.
qint32 startupCodePage();

class TCodePages {
public:
  // Tells whether a converter for the page opens here.
  using TProbe = std::function<bool(qint32 number)>;

  // A missing probe asks the converter library itself.
  explicit TCodePages(qint32 startupPage = startupCodePage(), const TProbe& canOpen = {});

  // The page the number 0 ("(System default)") stands for.
  qint32 StartupCodePage() const { return m_startup; }
  // 0 while the start-up page is current, else the page chosen.
  qint32 CurrentCodePage() const { return m_current; }
  // The page in force, never 0.
  qint32 EffectiveCodePage() const { return m_current == 0 ? m_startup : m_current; }

  // The numbers of the table (above 0) whose converter opens.
  const QList<qint32>& InstalledCodePages() const { return m_installed; }
  bool IsInstalled(qint32 number) const;

  // 0 makes the start-up page current again; any other page only when it
  // is installed. False when nothing changed because the page is not.
  bool SetCodePage(qint32 number);

  // The 21 names of the table in order, installed or not.
  static QStringList CodePageNames();
  // The number of a table row; 0 for a row outside the table.
  static qint32 CodePageAt(int row);
  // The first row whose number is `number`; row 0 when there is none (the
  // start-up page is not a row of its own).
  static int RowOfCodePage(qint32 number);

private:
  qint32 m_startup;
  qint32 m_current = 0;
  QList<qint32> m_installed;
};

// The program's one instance.
TCodePages& ProgramCodePages();
