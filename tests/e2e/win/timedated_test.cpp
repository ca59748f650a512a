// The window clock's settings panel against the real systemd-timedated, on a
// private X server and a private system bus: what the panel asks for is what
// timedated sets, as of when timedated acts, and each refusal is shown. The
// machine's clock never moves: timedated runs without CAP_SYS_TIME and with a
// library that records clock_settime instead of making it, the program runs
// without CAP_SYS_TIME, and each test checks the clock against the time since
// boot before and after.
//
// Run under xvfb-run; the first argument is the program.

#include "real_timedated.h"
#include "xsession.h"

#include "private_bus.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>

namespace e2e {
namespace {

    QString g_program;
    QString g_screenshots;

    void keepScreenshot(const QImage& image, const QString& name)
    {
        if (!g_screenshots.isEmpty() && QDir().mkpath(g_screenshots))
            image.save(QDir(g_screenshots).filePath(name + ".png"), "PNG");
    }

    // The machine's clock less the time since boot: steady while nobody sets
    // the clock. Taken from `date`, as a user would look.
    double bootTime()
    {
        QProcess date;
        date.start("date", { "+%s.%N" });
        date.waitForFinished(5'000);
        const double now = QString::fromLatin1(date.readAllStandardOutput()).trimmed().toDouble();
        QFile uptime("/proc/uptime");
        if (!uptime.open(QIODevice::ReadOnly))
            return 0;
        return now - QString::fromLatin1(uptime.readAll()).split(' ').value(0).toDouble();
    }

    // Places in the settings panel, in twips from its top-left corner
    // (15 twips to a pixel).
    QPoint twips(int x, int y) { return { x / 15, y / 15 }; }
    const QPoint timeHourField = twips(1245 + 98, 720 + 98);
    const QPoint timeSecondField = twips(1860 + 98, 720 + 98);
    const QPoint timeUpArrow = twips(2520 + 98, 675 + 60);
    const QPoint okButton = twips(360 + 428, 2520 + 188);
    const QPoint applyButton = twips(2280 + 428, 2520 + 188);
    const QSize panelSize { 3480 / 15, 3810 / 15 };
    const QSize designedInner { 5085 / 15, 5820 / 15 };

    // The face of a panel button (inside its frame), where its caption shows.
    QRect buttonFace(int left, int top)
    {
        return QRect(twips(left + 60, top + 60), QSize(735 / 15, 255 / 15));
    }
    const QRect okFace = buttonFace(360, 2520);
    const QRect applyFace = buttonFace(2280, 2520);
    // The time row: its backdrop box with the four fields on it.
    const QRect timeRow(twips(1200, 675), QSize(1335 / 15, 285 / 15));

    class Timedated : public ::testing::Test {
    protected:
        void SetUp() override
        {
            m_bootBefore = bootTime();
            ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.error().toStdString();
        }

        void TearDown() override
        {
            m_program.reset();
            m_timedated.reset();
            // The machine's clock did not move (a second for the readings' own delays).
            EXPECT_NEAR(bootTime(), m_bootBefore, 1.0) << "the machine's clock moved";
        }

        // The program's clock (and timedated's) runs `m_offset` seconds
        // ahead of the machine's; this is what it shows now.
        qint64 fakeNowMs() const { return QDateTime::currentMSecsSinceEpoch() + m_offset * 1000; }

        // Starts the program in the time zone with its clock at `local`
        // there, and opens its settings panel.
        void startWithPanel(const QByteArray& zone, const QDateTime& local)
        {
            m_zone = QTimeZone(zone);
            ASSERT_TRUE(m_zone.isValid()) << zone.constData();
            const QDateTime start(local.date(), local.time(), m_zone);
            m_offset = start.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch();

            ASSERT_TRUE(m_runtimeDir.isValid());
            QFile::setPermissions(
                m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", m_runtimeDir.path());
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("LC_ALL", "C");
            env.insert("TZ", QString::fromLatin1(zone));
            env.insert("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
            env.insert("FAKETIME", fakeTime());
            env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
            env.insert("LD_PRELOAD", LIBFAKETIME_PATH);
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
            m_program.emplace(g_program, QStringList {}, env);
            ASSERT_TRUE(m_program->started()) << m_program->refusal().toStdString();

            m_window = findWindow("^Clock - ");
            ASSERT_TRUE(m_window) << "no clock window; program said:\n" << m_program->output().toStdString();
            ASSERT_FALSE(m_program->maySetTheClock());
            ASSERT_TRUE(m_window->focus());
            ASSERT_TRUE(waitUntil([&] { return m_window->geometry()->height() > designedInner.height(); }));
            m_menuBar = m_window->geometry()->height() - designedInner.height();
            XWindow::key("F5");
            ASSERT_TRUE(waitUntil([&] { return m_window->geometry()->size() == panelSize; }, 5s))
                << "the panel did not open";
        }

        QString fakeTime() const { return (m_offset >= 0 ? "+" : "") + QString::number(m_offset); }

        QPoint inner(QPoint p) const { return p + QPoint(0, m_menuBar); }
        QRect inner(const QRect& r) const { return r.translated(0, m_menuBar); }

        // The seconds the time row may show, frozen by a click (ms since the
        // epoch, on the program's clock): the last second the tick wrote, from
        // a second before the click was sent to when it had surely arrived.
        struct RowMoment {
            qint64 earliest;
            qint64 latest;
        };

        RowMoment selectTimeField(QPoint field)
        {
            const qint64 before = fakeNowMs();
            EXPECT_TRUE(m_window->click(inner(field)));
            // The edit has begun once Apply is enabled.
            EXPECT_TRUE(waitUntil([&] { return applyEnabled(); }, 3s)) << "the click began no edit";
            const qint64 after = fakeNowMs();
            return { (before / 1000) * 1000 - 1000, (after / 1000) * 1000 };
        }

        void startTimedated(bool recording, bool ntpActive)
        {
            m_manager.emplace(m_bus.address(), ntpActive);
            ASSERT_TRUE(m_manager->isServing());
            m_timedated.emplace(
                m_bus.address(), RealTimedated::Options { .recording = recording, .fakeTime = fakeTime() });
            ASSERT_TRUE(m_timedated->ready()) << m_timedated->problem().toStdString();
        }

        // Clicks Apply; returns its moment on the program's clock.
        qint64 apply()
        {
            const qint64 at = fakeNowMs();
            EXPECT_TRUE(m_window->click(inner(applyButton)));
            return at;
        }

        bool okEnabled() const { return darkPixels(m_window->grab(), inner(okFace)) > 20; }
        bool applyEnabled() const { return darkPixels(m_window->grab(), inner(applyFace)) > 20; }

        // The message box the program shows, judged by its text: rendered
        // here by Qt as the program renders it, and compared pixel for pixel.
        // Closes the box.
        void expectBoxSaying(const QString& prompt, const QString& name)
        {
            auto box = findWindow("^Clock$", 15s);
            ASSERT_TRUE(box) << "no message box; timedated said:\n" << timedatedLog().toStdString();
            QMessageBox expected(QMessageBox::NoIcon, "Clock", prompt, QMessageBox::Ok);
            expected.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&expected));
            const auto* label = expected.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            const QRect text = label->geometry();
            const QImage mine = expected.grab().toImage().convertToFormat(QImage::Format_RGB32);
            expected.hide();
            QImage shown;
            const bool same = waitUntil(
                [&] {
                    shown = box->grab();
                    return shown.size() == mine.size() && shown.copy(text) == mine.copy(text);
                },
                5s);
            keepScreenshot(shown, name + "-shown");
            keepScreenshot(mine, name + "-expected");
            EXPECT_TRUE(same) << "the box does not say \"" << prompt.toStdString() << "\" (" << shown.width()
                              << "x" << shown.height() << " shown, " << mine.width() << "x" << mine.height()
                              << " expected)";
            ASSERT_TRUE(box->focus());
            XWindow::key("Return");
            EXPECT_TRUE(waitUntil([&] { return !findWindow("^Clock$", 0s); }, 5s));
        }

        QString timedatedLog() { return m_timedated ? m_timedated->log() : QString {}; }

        // The local moment of an instant, in the test's zone.
        QDateTime local(qint64 msecs) const { return QDateTime::fromMSecsSinceEpoch(msecs, m_zone); }

        // Checks that timedated set exactly one time, within `early` and
        // `late` (ms since epoch), and returns it.
        std::optional<RecordedSetting> oneRecordBetween(qint64 early, qint64 late)
        {
            if (!waitUntil([&] { return !m_timedated->records().empty(); }, 10s)) {
                ADD_FAILURE() << "timedated set no time; it said:\n" << timedatedLog().toStdString();
                return std::nullopt;
            }
            QThread::msleep(200);
            const auto records = m_timedated->records();
            EXPECT_EQ(records.size(), 1u);
            const RecordedSetting& set = records.front();
            EXPECT_EQ(set.clock, CLOCK_REALTIME);
            const auto show
                = [&](qint64 ms) { return local(ms).toString("yyyy-MM-dd HH:mm:ss.zzz t").toStdString(); };
            EXPECT_GE(set.msecsSinceEpoch(), early)
                << show(set.msecsSinceEpoch()) << " before " << show(early);
            EXPECT_LE(set.msecsSinceEpoch(), late) << show(set.msecsSinceEpoch()) << " after " << show(late);
            return set;
        }

        double m_bootBefore = 0;
        clocksetter_test::PrivateBus m_bus { false, { RealTimedated::policyFile() } };
        QTemporaryDir m_runtimeDir;
        QTimeZone m_zone;
        qint64 m_offset = 0;
        std::optional<ServiceManagerStandIn> m_manager;
        std::optional<RealTimedated> m_timedated;
        std::optional<ConfinedProcess> m_program;
        std::optional<XWindow> m_window;
        int m_menuBar = 0;
    };

    class InZone : public Timedated, public ::testing::WithParamInterface<const char*> { };

    // The hour stepped from 7 to 8: timedated sets 8:30 and the seconds the
    // row showed, that day in the program's zone.
    TEST_P(InZone, SetsTheRowsMoment)
    {
        const QDate day(2026, 3, 1);
        startWithPanel(GetParam(), QDateTime(day, QTime(7, 30, 0)));
        const RowMoment row = selectTimeField(timeHourField);
        ASSERT_TRUE(m_window->click(inner(timeUpArrow)));
        startTimedated(true, false);
        const qint64 applied = apply();

        const auto set = oneRecordBetween(row.earliest + 3600'000, row.latest + 3600'000 + 1000);
        ASSERT_TRUE(set);
        const QDateTime shown = local(set->msecsSinceEpoch());
        EXPECT_EQ(shown.date(), day);
        EXPECT_EQ(shown.time().hour(), 8);
        EXPECT_EQ(shown.time().minute(), 30);
        EXPECT_LT(applied - row.latest, 5000) << "the panel was slow to drive";
        EXPECT_FALSE(findWindow("^Clock$", 500ms)) << "a message box came up";
    }

    INSTANTIATE_TEST_SUITE_P(
        Zones, InZone, ::testing::Values("America/New_York", "Asia/Kolkata"), [](const auto& info) {
            QString name = QString::fromLatin1(info.param);
            return name.replace('/', '_').toStdString();
        });

    TEST_F(Timedated, WithNtpOnTheRefusalIsShownAndNothingIsSet)
    {
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        selectTimeField(timeHourField);
        ASSERT_TRUE(m_window->click(inner(timeUpArrow)));
        startTimedated(true, true);
        apply();
        expectBoxSaying("The clock was not set.\n\nAutomatic time synchronization is enabled "
                        "(org.freedesktop.timedate1.AutomaticTimeSyncEnabled)",
            "ntp-on");
        EXPECT_GT(m_manager->questions(), 0) << "timedated did not ask about the NTP unit";
        EXPECT_TRUE(m_timedated->records().empty());
        EXPECT_TRUE(waitUntil([&] { return okEnabled(); }, 3s));
    }

    // Without the recording library, timedated's own clock_settime is refused
    // for want of CAP_SYS_TIME, and the program says so.
    TEST_F(Timedated, WithoutTheRightTheRefusalIsShown)
    {
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        selectTimeField(timeHourField);
        ASSERT_TRUE(m_window->click(inner(timeUpArrow)));
        startTimedated(false, false);
        apply();
        expectBoxSaying("The clock was not set.\n\nFailed to set local time: Operation not permitted "
                        "(org.freedesktop.DBus.Error.AccessDenied)",
            "no-right");
        EXPECT_TRUE(timedatedLog().contains("Failed to set local time: Operation not permitted"))
            << timedatedLog().toStdString();
    }

    // timedated stopped while it holds the request: the window goes on
    // ticking, and once timedated goes on it sets the row's moment plus the
    // time that passed meanwhile, not a stale time.
    TEST_F(Timedated, AStoppedTimedatedLeavesTheWindowTickingAndSetsNoStaleTime)
    {
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        const RowMoment row = selectTimeField(timeHourField);
        ASSERT_TRUE(m_window->click(inner(timeUpArrow)));
        startTimedated(true, false);
        ASSERT_TRUE(m_timedated->stop());
        const qint64 applied = apply();
        EXPECT_TRUE(waitUntil([&] { return !okEnabled(); }, 3s))
            << "OK stays enabled while the answer is awaited";

        // Ten seconds of the time row, read from the screen: it follows the clock.
        QElapsedTimer stopped;
        stopped.start();
        QImage last;
        int changes = 0;
        while (stopped.elapsed() < 10'000) {
            const QImage row = m_window->grab().copy(inner(timeRow));
            if (!last.isNull() && row != last)
                ++changes;
            last = row;
            QThread::msleep(250);
        }
        keepScreenshot(m_window->grab(), "stopped");
        EXPECT_GE(changes, 7) << "the window did not go on ticking";
        EXPECT_TRUE(m_timedated->records().empty());
        EXPECT_FALSE(okEnabled());

        const qint64 resumed = fakeNowMs();
        ASSERT_TRUE(m_timedated->resume());
        // From the Apply click (which reached the program a moment later) to SIGCONT.
        const qint64 waited = resumed - applied;
        const auto set
            = oneRecordBetween(row.earliest + 3600'000 + waited - 300, row.latest + 3600'000 + waited + 1500);
        ASSERT_TRUE(set);
        EXPECT_TRUE(waitUntil([&] { return okEnabled(); }, 5s)) << "the answer was not shown";
        EXPECT_FALSE(findWindow("^Clock$", 500ms)) << "a message box came up";
    }

    // The row frozen before midnight, Apply after it: the row's own day.
    TEST_F(Timedated, AnEditAcrossMidnightSetsTheRowsOwnDay)
    {
        const QDate day(2026, 3, 1);
        startWithPanel("Asia/Kolkata", QDateTime(day, QTime(23, 59, 45)));
        const RowMoment row = selectTimeField(timeSecondField);
        ASSERT_LT(row.latest, QDateTime(day.addDays(1), QTime(0, 0), m_zone).toMSecsSinceEpoch() - 2000)
            << "too slow to start: the edit began after midnight";
        ASSERT_TRUE(waitUntil([&] { return local(fakeNowMs()).date() == day.addDays(1); }, 30s));
        QThread::msleep(1500);
        startTimedated(true, false);
        apply();

        const auto set = oneRecordBetween(row.earliest, row.latest + 1000);
        ASSERT_TRUE(set);
        EXPECT_EQ(local(set->msecsSinceEpoch()).date(), day);
    }

}
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [SCREENSHOT-FOLDER]\n", argv[0]);
        return 2;
    }
    e2e::g_program = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        e2e::g_screenshots = QString::fromLocal8Bit(argv[2]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
