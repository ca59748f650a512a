/*
 * Checks the texts Format and ShortDate make from dates and times, the reading of a time of day by
 * TimeValue, and the locale texts they all take as an argument. The table-driven cases name their
 * locale, so they do not depend on the machine's settings. FormatCache is compared with Format
 * itself rather than with fixed texts. The system locale is tested only when the environment
 * supplies the expected texts.
 */
#include "forms/format.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using forms::LocaleTexts;

LocaleTexts texts(const char* localeName)
{
    return LocaleTexts::fromLocale(QLocale(QString::fromLatin1(localeName)));
}

// Both designators are empty here, whatever Qt would give for the language, so the tests do not
// depend on its locale data for them.
LocaleTexts withoutDesignators()
{
    return LocaleTexts { QString(), QString(), QLocale(QStringLiteral("de_DE")) };
}

struct FormatCase {
    const char* locale; // "" for a locale without designators
    QTime time;
    const char* pattern;
    const char* expected;
};

class FormatTime : public testing::TestWithParam<FormatCase> { };

TEST_P(FormatTime, GivesTheTextOfThePattern)
{
    const auto& c = GetParam();
    // An empty name ends at its first character, which is zero, and so selects the locale without
    // designators.
    const LocaleTexts locale = *c.locale ? texts(c.locale) : withoutDesignators();
    // The date is arbitrary: the patterns hold only time tokens, so a full moment and a bare time
    // must give the same text.
    const QDateTime moment(QDate(2026, 3, 1), c.time);
    EXPECT_EQ(forms::Format(moment, QString::fromLatin1(c.pattern), locale), QString::fromUtf8(c.expected));
    EXPECT_EQ(forms::Format(c.time, QString::fromLatin1(c.pattern), locale), QString::fromUtf8(c.expected));
}

// A designator token switches the hours to the 12-hour clock, so 19 becomes 07 and 0 becomes 12;
// without one, 0 stays 0. An empty designator leaves the blank before it in place, as in "01:30:00
// ". After hours, mm means minutes, just as nn does. Quoted text and the character after a
// backslash are copied as they are, so the last pattern gives "at 19h".
INSTANTIATE_TEST_SUITE_P(Patterns, FormatTime,
    testing::Values(
        // the readout
        FormatCase { "C", QTime(19, 5, 9), "hh:mm:ss AMPM", "07:05:09 PM" },
        FormatCase { "C", QTime(0, 0, 0), "hh:mm:ss AMPM", "12:00:00 AM" },
        FormatCase { "C", QTime(12, 0, 0), "hh:mm:ss AMPM", "12:00:00 PM" },
        FormatCase { "C", QTime(11, 59, 59), "hh:mm:ss AMPM", "11:59:59 AM" },
        FormatCase { "en_US", QTime(13, 30, 0), "hh:mm:ss AMPM", "01:30:00 PM" },
        FormatCase { "en_GB", QTime(13, 30, 0), "hh:mm:ss AMPM", "01:30:00 pm" },
        FormatCase { "", QTime(13, 30, 0), "hh:mm:ss AMPM", "01:30:00 " },
        // the designator alone: morning before noon, afternoon from noon on
        FormatCase { "C", QTime(11, 59, 59), "AMPM", "AM" },
        FormatCase { "C", QTime(12, 0, 0), "AMPM", "PM" },
        FormatCase { "en_US", QTime(0, 0, 0), "AMPM", "AM" },
        FormatCase { "en_GB", QTime(0, 0, 0), "AMPM", "am" },
        FormatCase { "en_GB", QTime(23, 0, 0), "AMPM", "pm" }, FormatCase { "", QTime(9, 0, 0), "AMPM", "" },
        FormatCase { "", QTime(21, 0, 0), "AMPM", "" },
        // the 24-hour time without leading zeros
        FormatCase { "C", QTime(19, 5, 9), "h:m:s", "19:5:9" },
        FormatCase { "C", QTime(0, 30, 0), "h:m:s", "0:30:0" },
        FormatCase { "en_GB", QTime(12, 30, 0), "h:m:s", "12:30:0" },
        // the other tokens
        FormatCase { "C", QTime(19, 5, 9), "hh:nn", "19:05" },
        FormatCase { "C", QTime(19, 5, 9), "h AM/PM", "7 PM" },
        FormatCase { "C", QTime(7, 5, 9), "h am/pm", "7 am" },
        FormatCase { "C", QTime(19, 5, 9), "h a/p", "7 p" },
        FormatCase { "C", QTime(19, 5, 9), "\"at\" h\\h", "at 19h" }));

// One cache over more patterns than it keeps, each asked again after others
// have pushed it out, named formats among them: every text is Format's.
TEST(FormatCache, GivesFormatsTextsWhicheverPatternsItKeeps)
{
    // The padded lower-case name is there so that the cache has to treat such a spelling just as
    // Format does.
    const char* patterns[] = { "hh:mm:ss AMPM", "AMPM", "h:m:s", "Long Time", "hh:nn", "h AM/PM",
        " short date ", "\"at\" h\\h", "General Date", "dd/mm/yyyy", "d mmm yy" };
    // Evening, midnight and just past noon cover both designators and the hour 12, and the dates
    // differ in day, month and year, so a text kept from another moment would show.
    const QDateTime moments[] = { QDateTime(QDate(2026, 3, 1), QTime(19, 5, 9)),
        QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)), QDateTime(QDate(2027, 1, 2), QTime(12, 30, 7)) };
    for (const LocaleTexts& locale : { texts("C"), texts("en_GB"), withoutDesignators() }) {
        // A new cache for each locale, so no text or pattern kept for one is asked for under
        // another.
        forms::FormatCache cache;
        // The second round asks for patterns that the first has already pushed out, so they have
        // to be taken in again.
        for (int round = 0; round < 2; ++round) {
            for (const char* pattern : patterns) {
                const QString text = QString::fromLatin1(pattern);
                for (const QDateTime& moment : moments) {
                    EXPECT_EQ(cache.format(moment, text, locale), forms::Format(moment, text, locale))
                        << pattern;
                    // The same pattern straight after a full moment, now with a bare time: what
                    // was kept for one kind of value must not leak into the other, even for date
                    // patterns.
                    EXPECT_EQ(
                        cache.format(moment.time(), text, locale), forms::Format(moment.time(), text, locale))
                        << pattern;
                }
                // The readout's two patterns alternate on every tick.
                EXPECT_EQ(cache.format(moments[0], QStringLiteral("AMPM"), locale),
                    forms::Format(moments[0], QStringLiteral("AMPM"), locale));
            }
        }
    }
}

TEST(FormatDate, DateTokensAndTheShortDate)
{
    const QDateTime moment(QDate(2026, 3, 1), QTime(19, 5, 9));
    // Here mm is the month, since no hours come before it; in hh:mm it is the minutes.
    EXPECT_EQ(forms::Format(moment, QStringLiteral("dd/mm/yyyy"), texts("C")), QStringLiteral("01/03/2026"));
    EXPECT_EQ(forms::Format(moment, QStringLiteral("d mmm yy"), texts("C")), QStringLiteral("1 Mar 26"));
    // The named format follows the locale, down to the digits of the year: two for en_US here,
    // four for en_GB below.
    EXPECT_EQ(forms::Format(moment, QStringLiteral("Short Date"), texts("en_US")), QStringLiteral("3/1/26"));
    EXPECT_EQ(forms::ShortDate(moment.date(), texts("en_GB")), QStringLiteral("01/03/2026"));
    EXPECT_EQ(forms::ShortDate(moment.date(), texts("C")), QStringLiteral("1 Mar 2026"));
}

struct TimeValueCase {
    const char* text;
    // Empty when the text is not a time of day.
    std::optional<QTime> time;
};

class TimeValueOfText : public testing::TestWithParam<TimeValueCase> { };

TEST_P(TimeValueOfText, ReadsATimeOfDayOrNothing)
{
    EXPECT_EQ(forms::TimeValue(QString::fromUtf8(GetParam().text), texts("en_GB")), GetParam().time);
}

// With a designator, 12 AM is hour 0 and 12 PM stays 12. An hour alone is a time only with a
// designator: "7 PM" reads as 19:00, "7" as nothing. Left-out seconds are 0 and blanks around the
// text are ignored. Parts out of range (24 hours, 60 minutes, 13 with PM) and unknown designators
// give nothing rather than a corrected time.
INSTANTIATE_TEST_SUITE_P(Texts, TimeValueOfText,
    testing::Values(TimeValueCase { "7:5:9 PM", QTime(19, 5, 9) },
        TimeValueCase { "12:30:0 AM", QTime(0, 30, 0) }, TimeValueCase { "12:30:0 PM", QTime(12, 30, 0) },
        TimeValueCase { "11:59:59 pm", QTime(23, 59, 59) }, TimeValueCase { "1:0:0 am", QTime(1, 0, 0) },
        TimeValueCase { "19:05:09", QTime(19, 5, 9) }, TimeValueCase { "7 PM", QTime(19, 0, 0) },
        TimeValueCase { " 7:05 ", QTime(7, 5, 0) }, TimeValueCase { "13:0:0 PM", std::nullopt },
        TimeValueCase { "24:00:00", std::nullopt }, TimeValueCase { "7:60:00", std::nullopt },
        TimeValueCase { "7:5:9 XM", std::nullopt }, TimeValueCase { "7", std::nullopt },
        TimeValueCase { "", std::nullopt }, TimeValueCase { "a:b:c", std::nullopt }));

TEST(TimeValue, AcceptsTheLocalesOwnDesignators)
{
    // A locale's own designators are accepted besides AM and PM, not instead of them; the two are
    // also read where the locale has none.
    const LocaleTexts own { QStringLiteral("vorm."), QStringLiteral("nachm."), QLocale::c() };
    EXPECT_EQ(forms::TimeValue(QStringLiteral("7:5:9 nachm."), own), QTime(19, 5, 9));
    EXPECT_EQ(forms::TimeValue(QStringLiteral("7:5:9 PM"), own), QTime(19, 5, 9));
    EXPECT_EQ(forms::TimeValue(QStringLiteral("7:5:9 PM"), withoutDesignators()), QTime(19, 5, 9));
    // A row whose designator field is empty, as such a locale leaves it.
    EXPECT_EQ(forms::TimeValue(QStringLiteral("7:5:9 "), withoutDesignators()), QTime(7, 5, 9));
}

// Run once per locale by CTest, with the expected texts in the environment.
TEST(SystemLocale, TextsComeFromTheEnvironmentsLocale)
{
    const char* am = std::getenv("FORMS_EXPECT_AM");
    const char* pm = std::getenv("FORMS_EXPECT_PM");
    const char* shortDate = std::getenv("FORMS_EXPECT_SHORT_DATE");
    // All three variables are needed; an empty value counts as given, so a locale without
    // designators can be tested too.
    if (!am || !pm || !shortDate)
        GTEST_SKIP() << "run by CTest with FORMS_EXPECT_AM, FORMS_EXPECT_PM, FORMS_EXPECT_SHORT_DATE";
    const LocaleTexts system = LocaleTexts::fromSystem();
    EXPECT_EQ(system.amDesignator, QString::fromUtf8(am));
    EXPECT_EQ(system.pmDesignator, QString::fromUtf8(pm));
    EXPECT_EQ(forms::ShortDate(QDate(2026, 3, 1), system), QString::fromUtf8(shortDate));
    // 13:00 has to come out as 01:00:00 even if the designator is empty, in which case the text
    // ends in the blank.
    EXPECT_EQ(forms::Format(QTime(13, 0, 0), QStringLiteral("hh:mm:ss AMPM"), system),
        QStringLiteral("01:00:00 ") + QString::fromUtf8(pm));
}

}
