// The window clock on the real clock reader follows the time zone while it
// runs: a change of TZ, and a daylight-saving change inside one TZ rule, show
// on the next tick without a restart. Nothing here sets any clock: the setter
// is a fake and only the process's own TZ changes.

#include "frmclock.h"

#include "forms/clocksetter/fake_setter.h"
#include "forms/clocksetter/system_clock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int minutesPerDay = 24 * 60;

// Minutes since midnight UTC, now plus an offset.
int utcMinutesPlus(int offsetMinutes)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    return ((utc.tm_hour * 60 + utc.tm_min + offsetMinutes) % minutesPerDay + minutesPerDay) % minutesPerDay;
}

class TimeZone : public testing::Test {
protected:
    TimeZone()
    {
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {});
    }
    ~TimeZone() override
    {
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static void useZone(const std::string& tz) { setenv("TZ", tz.c_str(), 1); }

    // Ticks and checks that the window shows UTC plus the offset (allowing
    // for a minute that turns while the tick runs).
    void expectOffset(frmclock& form, int offsetMinutes, const char* what)
    {
        const int before = utcMinutesPlus(offsetMinutes);
        form.Timer1.fire();
        const int after = utcMinutesPlus(offsetMinutes);
        const int shown = form.curhr * 60 + form.curmin;
        EXPECT_TRUE(shown == before || shown == after)
            << what << ": shows " << form.curhr << ":" << form.curmin << ", UTC plus offset is "
            << before / 60 << ":" << before % 60;
        EXPECT_EQ(form.txthrt.text(), frmclock::hourtext(form.curhr)) << what;
    }

    forms::SystemClock clock;
    forms::FakeSetter setter;
    forms::Runtime runtime { clock, setter };

private:
    std::optional<std::string> m_savedTz;
};

TEST_F(TimeZone, FollowsAChangeOfTz)
{
    useZone("UTC0");
    frmclock form(runtime);
    form.Show();
    expectOffset(form, 0, "UTC");
    useZone("<+0530>-5:30");
    expectOffset(form, 5 * 60 + 30, "UTC+5:30");
    useZone("<-10>10");
    expectOffset(form, -10 * 60, "UTC-10");
    useZone("UTC0");
    expectOffset(form, 0, "back to UTC");
}

// TZ names a zone file: another file is read as soon as TZ names it.
TEST_F(TimeZone, FollowsTzToAnotherZoneFile)
{
    const QString kolkata = QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata");
    const QString honolulu = QStringLiteral("/usr/share/zoneinfo/Pacific/Honolulu");
    if (!QFile::exists(kolkata) || !QFile::exists(honolulu))
        GTEST_SKIP() << "no zone files (tzdata) here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QFile::copy(kolkata, first));
    ASSERT_TRUE(QFile::copy(honolulu, second));

    useZone(":" + first.toStdString());
    frmclock form(runtime);
    form.Show();
    expectOffset(form, 5 * 60 + 30, "Kolkata's file"); // no daylight saving there
    useZone(":" + second.toStdString());
    expectOffset(form, -10 * 60, "Honolulu's file");
}

// One TZ rule whose daylight saving time starts two seconds from now: the
// clock goes from standard time to daylight time between two ticks with TZ
// unchanged.
TEST_F(TimeZone, FollowsADaylightSavingChange)
{
    // The window is made first: on a loaded machine that can take longer
    // than the two seconds before the change.
    useZone("UTC0");
    frmclock form(runtime);
    form.Show();

    const std::time_t change = std::time(nullptr) + 2;
    std::tm at {};
    gmtime_r(&change, &at); // standard time is UTC in this rule
    const int year = at.tm_year + 1900;
    const int daysInYear = (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    char rule[96];
    std::snprintf(rule, sizeof rule, "STD0DST-1,%d/%02d:%02d:%02d,%d/0", at.tm_yday, at.tm_hour, at.tm_min,
        at.tm_sec, (at.tm_yday + 2) % daysInYear);
    useZone(rule);

    expectOffset(form, 0, "before the change");
    while (std::time(nullptr) <= change)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    expectOffset(form, 60, "after the change");
}

}
