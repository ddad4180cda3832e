#pragma once
// The eight wordings of the date and time dialog. Each takes the moment and
// the locale whose names and formats it uses, so the dialog can pass the
// clock's "now" and the system locale, and tests a fixed pair.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kx {

// "3 March 2007"
QString DayMonthYearText(const QDateTime& now, const QLocale& locale);
// "Saturday, 3 March 2007"
QString WeekdayDayMonthYearText(const QDateTime& now, const QLocale& locale);
// "March 2007"
QString MonthYearText(const QDateTime& now, const QLocale& locale);
// The short date format.
QString DateShortText(const QDateTime& now, const QLocale& locale);
// The long time format, with " AM" or " PM" added when the format shows no
// AM/PM of its own.
QString TimeAmPmText(const QDateTime& now, const QLocale& locale);
// "09:05"
QString TimeHourMinuteText(const QDateTime& now, const QLocale& locale);
// The short date and the long time, a blank between.
QString DateTimeText(const QDateTime& now, const QLocale& locale);
// The short date, a blank, "09:05".
QString DateHourMinuteText(const QDateTime& now, const QLocale& locale);

// The locale's long time format without a time zone (the zone is not part
// of a time of day written into a page).
QString LongTimeFormat(const QLocale& locale);

// The eight texts in the dialog's order, and one of them by row.
inline constexpr int kDateTimeRows = 8;
QString DateTimeRowText(int row, const QDateTime& now, const QLocale& locale);
QStringList DateTimeRowTexts(const QDateTime& now, const QLocale& locale);

}  // namespace kx
