/*
 * Formats a date and time for the rows of a date-and-time list. scanFormat walks a Qt format
 * string run by run, skipping quoted text. LongTimeFormat uses it to strip the zone letters from
 * the locale's long time format, and showsAmPm uses it to see whether a format has an AM/PM field.
 * DateTimeRowText picks a formatter by row from a fixed table, and DateTimeRowTexts collects every
 * row in order.
 */
#include "insert/datetexts.h"

namespace kx {

namespace {

// Calls `visit(index, length)` for each run of format letters outside
// quotes; quoted text is literal.
template <typename Visit>
void scanFormat(const QString& format, Visit visit) {
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i];
    if (c == u'\'') {
      const qsizetype close = format.indexOf(u'\'', i + 1);
      // An unclosed quote makes the rest of the format literal; a doubled quote is skipped as an
      // empty quoted section.
      i = close < 0 ? format.size() : close + 1;
      continue;
    }
    qsizetype end = i + 1;
    while (end < format.size() && format[end] == c) ++end;
    // Every run of one repeated character is visited, separators included: "HH:mm" gives (0, 2),
    // (2, 1) and (3, 2).
    visit(i, end - i);
    i = end;
  }
}

bool showsAmPm(const QString& format) {
  bool found = false;
  scanFormat(format, [&](qsizetype i, qsizetype) {
    if (format[i] == u'a' || format[i] == u'A') found = true;
  });
  return found;
}

}  // namespace

QString LongTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  qsizetype copied = 0;
  scanFormat(format, [&](qsizetype i, qsizetype length) {
    // For "HH:mm:ss t" this copies "HH:mm:ss", drops the blank and the t, and leaves copied at 10,
    // so the tail added afterwards is empty.
    if (format[i] != u't') return;
    // Drop the zone and the blanks before it.
    qsizetype start = i;
    while (start > copied && format[start - 1] == u' ') --start;
    result += format.mid(copied, start - copied);
    copied = i + length;
  });
  result += format.mid(copied);
  // trimmed removes blanks left behind when the zone came first.
  return result.trimmed();
}

QString DayMonthYearText(const QDateTime& now, const QLocale& locale) {
  // The day is not padded and the year is padded to four digits: year 987 gives "0987".
  const QDate date = now.date();
  return QString::number(date.day()) + u' ' + locale.monthName(date.month(), QLocale::LongFormat) + u' ' +
         QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString WeekdayDayMonthYearText(const QDateTime& now, const QLocale& locale) {
  return locale.dayName(now.date().dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
         DayMonthYearText(now, locale);
}

QString MonthYearText(const QDateTime& now, const QLocale& locale) {
  const QDate date = now.date();
  return locale.monthName(date.month(), QLocale::LongFormat) + u' ' +
         QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString DateShortText(const QDateTime& now, const QLocale& locale) {
  return locale.toString(now.date(), QLocale::ShortFormat);
}

QString TimeAmPmText(const QDateTime& now, const QLocale& locale) {
  const QString format = LongTimeFormat(locale);
  const QString time = locale.toString(now.time(), format);
  // When the format lacks an AM/PM field, one is appended: hours 12 to 23 give " PM" and hours 0
  // to 11 give " AM".
  if (showsAmPm(format)) return time;
  return time + (now.time().hour() >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

QString TimeHourMinuteText(const QDateTime& now, const QLocale&) {
  // Always 24-hour "HH:mm"; the locale is unused.
  return now.time().toString(QStringLiteral("HH:mm"));
}

QString DateTimeText(const QDateTime& now, const QLocale& locale) {
  // The short date, followed by the long time without its zone.
  return DateShortText(now, locale) + u' ' + locale.toString(now.time(), LongTimeFormat(locale));
}

QString DateHourMinuteText(const QDateTime& now, const QLocale& locale) {
  return DateShortText(now, locale) + u' ' + TimeHourMinuteText(now, locale);
}

QString DateTimeRowText(int row, const QDateTime& now, const QLocale& locale) {
  using Formatter = QString (*)(const QDateTime&, const QLocale&);
  static const Formatter formatters[kDateTimeRows] = {
      DayMonthYearText, WeekdayDayMonthYearText, MonthYearText,  DateShortText,
      TimeAmPmText,     TimeHourMinuteText,      DateTimeText,   DateHourMinuteText};
  // Rows outside 0 to kDateTimeRows - 1 give an empty string.
  return row >= 0 && row < kDateTimeRows ? formatters[row](now, locale) : QString();
}

QStringList DateTimeRowTexts(const QDateTime& now, const QLocale& locale) {
  QStringList rows;
  for (int row = 0; row < kDateTimeRows; ++row) rows << DateTimeRowText(row, now, locale);
  return rows;
}

}  // namespace kx
