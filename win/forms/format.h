#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstddef>
#include <optional>
#include <vector>

namespace forms {

// The texts of the system's regional settings that formatting uses.
// The designators may be empty (a locale without them): the fields that show
// them are then empty too.
struct LocaleTexts {
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    QLocale locale = QLocale::c(); // gives the short date form and month names

    static LocaleTexts fromLocale(const QLocale& locale);
    static LocaleTexts fromSystem() { return fromLocale(QLocale::system()); }
};

// Formats a date-time with a user-defined pattern or a named format.
// Pattern tokens: h hh (hour; 12-hour when an AM/PM token is present),
// n nn (minute), m mm (minute right after an hour or before a second token,
// otherwise month), s ss, d dd, yy yyyy, AMPM (the locale's designators),
// AM/PM am/pm A/P a/p (literal designators), "quoted" and \x literals.
// Named formats: "Short Date", "Long Time", "Short Time", "General Date".
// Examples: "hh:mm:ss AMPM" -> "07:05:09 PM"; "AMPM" -> "PM"; "h:m:s" -> "19:5:9".
QString Format(const QDateTime& moment, const QString& pattern, const LocaleTexts& texts);
QString Format(const QTime& time, const QString& pattern, const LocaleTexts& texts);
QString Format(const QDate& date, const QString& pattern, const LocaleTexts& texts);

// Format with the last few patterns kept read: a pattern is read once, not on
// every call (the same few patterns format a clock's every tick). The results
// are Format's.
class FormatCache {
public:
    FormatCache();
    ~FormatCache();
    FormatCache(const FormatCache&) = delete;
    FormatCache& operator=(const FormatCache&) = delete;

    QString format(const QDateTime& moment, const QString& pattern, const LocaleTexts& texts);
    QString format(const QTime& time, const QString& pattern, const LocaleTexts& texts);

private:
    struct Pattern;
    static constexpr std::size_t kept = 4;
    const Pattern& read(const QString& pattern);

    std::vector<Pattern> m_patterns;
    std::size_t m_next = 0; // the one replaced next once all are taken
};

// The date in the locale's short date form.
QString ShortDate(const QDate& date, const LocaleTexts& texts);

// Reads a time of day such as "7:5:9 PM", "19:05:09", "12:30 AM" or "7 PM".
// The designator may be "AM"/"PM" in any case or the locale's own ones.
// Empty for anything else (out-of-range fields, trailing text).
std::optional<QTime> TimeValue(const QString& text, const LocaleTexts& texts);

}
