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

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>

namespace e2e {
namespace {

    // Asks the window to close as a window manager does on Alt+F4: the
    // WM_DELETE_WINDOW message of the ICCCM.
    bool askToClose(const XWindow& window)
    {
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            return false;
        }
        const auto atom = [x](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
            const xcb_atom_t found = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
            std::free(reply);
            return found;
        };
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.id().toUInt();
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        // A round trip before leaving: a busy server may drop what a client
        // that has gone left unread.
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
        const bool sent = focus != nullptr;
        std::free(focus);
        xcb_disconnect(x);
        return sent;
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
    const QPoint cancelButton = twips(1320 + 428, 2520 + 188);
    const QPoint applyButton = twips(2280 + 428, 2520 + 188);
    const QSize panelSize { 3480 / 15, 3810 / 15 };
    const QSize analogSize { 5175 / 15, 6495 / 15 };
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
            ASSERT_TRUE(m_busDir.isValid());
            startBus();
        }

        void TearDown() override
        {
            m_program.reset();
            m_timedated.reset();
            m_manager.reset();
            m_bus.reset();
            // The machine's clock did not move (a second for the readings' own delays).
            EXPECT_NEAR(bootTime(), m_bootBefore, 1.0) << "the machine's clock moved";
        }

        // The bus listens at one path, so that a bus started again is at
        // the program's address.
        void startBus()
        {
            m_bus.emplace(
                false, QStringList { RealTimedated::policyFile() }, m_busDir.filePath("system_bus_socket"));
            ASSERT_FALSE(m_bus->address().isEmpty()) << m_bus->error().toStdString();
        }

        // What the program itself tried to set, recorded instead of made.
        std::vector<RecordedSetting> programSettings() const
        {
            std::vector<RecordedSetting> found;
            QFile file(m_busDir.filePath("program-clock_settime.log"));
            if (!file.open(QIODevice::ReadOnly))
                return found;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3)
                    found.push_back({ fields[0].toLong(), fields[1].toLongLong(), fields[2].toLong() });
            }
            return found;
        }

        // The program's clock (and timedated's) runs `m_offset` seconds
        // ahead of the machine's; this is what it shows now.
        qint64 fakeNowMs() const { return QDateTime::currentMSecsSinceEpoch() + m_offset * 1000; }

        // Starts the program in the time zone with its clock at `local`
        // there, and opens its settings panel.
        void startWithPanel(const QByteArray& zone, const QDateTime& local)
        {
            startAt(zone, QDateTime(local.date(), local.time(), QTimeZone(zone)).toSecsSinceEpoch());
        }

        // The same from an instant, which names one of a repeated hour's
        // two times. With `zoneFile`, the program has no TZ and its
        // /etc/localtime is that file, which the test may rewrite.
        void startAt(
            const QByteArray& zone, qint64 utcSeconds, const QString& zoneFile = {}, bool asNobody = false)
        {
            m_zone = QTimeZone(zone);
            ASSERT_TRUE(m_zone.isValid()) << zone.constData();
            m_offset = utcSeconds - QDateTime::currentSecsSinceEpoch();

            ASSERT_TRUE(m_runtimeDir.isValid());
            QFile::setPermissions(
                m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", m_runtimeDir.path());
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("LC_ALL", "C");
            env.insert("TZ", QString::fromLatin1(zone));
            // Without the bus's guid, as a system bus address is: a bus
            // started again at the socket has another.
            env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_busDir.filePath("system_bus_socket"));
            env.insert("FAKETIME", fakeTime());
            env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
            // The recorder first: a clock_settime of the program's own is
            // written down, never made (it runs without CAP_SYS_TIME too).
            env.insert("LD_PRELOAD", QStringLiteral(CLOCK_SETTIME_RECORDER ":" LIBFAKETIME_PATH));
            env.insert("CLOCK_SETTIME_RECORD", m_busDir.filePath("program-clock_settime.log"));
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
            if (asNobody) {
                // Not root: timedated then asks polkit. The X server's key,
                // the bus and the record are made reachable for that user.
                const QString key = m_busDir.filePath("Xauthority");
                QFile::copy(qEnvironmentVariable("XAUTHORITY"), key);
                QFile::setPermissions(key, QFile::ReadOwner | QFile::ReadOther);
                env.insert("XAUTHORITY", key);
                env.remove("XDG_RUNTIME_DIR");
                QFile::setPermissions(m_busDir.path(),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther
                        | QFile::ReadOther);
                QFile record(m_busDir.filePath("program-clock_settime.log"));
                record.open(QIODevice::WriteOnly);
                record.setPermissions(
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
                // Preloaded only once the user is changed: libfaketime in a
                // root process keeps its state where that user cannot reach.
                const QString preload = "LD_PRELOAD=" + env.value("LD_PRELOAD");
                env.remove("LD_PRELOAD");
                // The program from a folder that user can reach: the build
                // tree may lie where it cannot (a clone in /root, in a
                // temporary folder of mode 0700).
                const QString program = m_busDir.filePath("clock");
                QFile::copy(g_program, program);
                QFile::setPermissions(program,
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                        | QFile::ExeOther);
                m_program.emplace("setpriv",
                    QStringList {
                        "--reuid=65534", "--regid=65534", "--clear-groups", "env", preload, program },
                    env);
            } else if (zoneFile.isEmpty()) {
                m_program.emplace(g_program, QStringList {}, env);
            } else {
                // A mount namespace of its own, /etc/localtime bound to the file.
                env.remove("TZ");
                m_program.emplace("unshare",
                    QStringList { "--mount", "--propagation", "private", "sh", "-c",
                        "mount --bind \"$0\" /etc/localtime && exec \"$1\"", zoneFile, g_program },
                    env);
            }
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

        // Steps the selected time field with Up or Down, which step its
        // row's up-down. Keys rather than arrow clicks: a click the program
        // is slow to see released repeats, as a held arrow does.
        void stepSelectedField(int steps)
        {
            for (int step = 0; step < std::abs(steps); ++step)
                ASSERT_TRUE(XWindow::key(steps > 0 ? "Up" : "Down"));
        }

        void startTimedated(bool recording, bool ntpActive)
        {
            m_manager.emplace(m_bus->address(), ntpActive);
            ASSERT_TRUE(m_manager->isServing());
            m_timedated.emplace(
                m_bus->address(), RealTimedated::Options { .recording = recording, .fakeTime = fakeTime() });
            ASSERT_TRUE(m_timedated->ready()) << m_timedated->problem().toStdString();
        }

        // Clicks Apply; returns its moment on the program's clock.
        qint64 apply()
        {
            const qint64 at = fakeNowMs();
            EXPECT_TRUE(m_window->click(inner(applyButton)));
            return at;
        }

        bool panelOpen() const { return m_window->geometry() && m_window->geometry()->size() == panelSize; }

        // Counts how often the time row changes on the screen in `ms`.
        int rowChangesWithin(int ms)
        {
            QElapsedTimer watched;
            watched.start();
            QImage last;
            int changes = 0;
            while (watched.elapsed() < ms) {
                const QImage row = m_window->grab().copy(inner(timeRow));
                if (!last.isNull() && row != last)
                    ++changes;
                last = row;
                QThread::msleep(250);
            }
            return changes;
        }

        bool okEnabled() const { return darkPixels(m_window->grab(), inner(okFace)) > 20; }
        bool applyEnabled() const { return darkPixels(m_window->grab(), inner(applyFace)) > 20; }

        // The message box the program shows, judged by its text: rendered
        // here by Qt as the program renders it, and compared pixel for pixel.
        // Closes the box.
        void expectBoxSaying(const QString& prompt, const QString& name, std::chrono::seconds limit = 15s)
        {
            expectBoxSayingOneOf({ prompt }, name, limit);
        }

        // The same where the text may be one of a few (a second that the
        // row froze at, known only to within one).
        void expectBoxSayingOneOf(
            const QStringList& prompts, const QString& name, std::chrono::seconds limit = 15s)
        {
            auto box = findWindow("^Clock$", limit);
            ASSERT_TRUE(box) << "no message box; timedated said:\n" << timedatedLog().toStdString();
            struct Rendered {
                QRect text;
                QImage image;
            };
            std::vector<Rendered> rendered;
            for (const QString& prompt : prompts) {
                QMessageBox expected(QMessageBox::NoIcon, "Clock", prompt, QMessageBox::Ok);
                expected.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&expected));
                const auto* label = expected.findChild<QLabel*>("qt_msgbox_label");
                ASSERT_NE(label, nullptr);
                rendered.push_back(
                    { label->geometry(), expected.grab().toImage().convertToFormat(QImage::Format_RGB32) });
                expected.hide();
            }
            QImage shown;
            const bool same = waitUntil(
                [&] {
                    shown = box->grab();
                    for (const Rendered& mine : rendered) {
                        if (shown.size() == mine.image.size()
                            && shown.copy(mine.text) == mine.image.copy(mine.text))
                            return true;
                    }
                    return false;
                },
                5s);
            keepScreenshot(shown, name + "-shown");
            keepScreenshot(rendered.front().image, name + "-expected");
            EXPECT_TRUE(same) << "the box does not say \"" << prompts.join("\" nor \"").toStdString()
                              << "\" (" << shown.width() << "x" << shown.height() << " shown, "
                              << rendered.front().image.width() << "x" << rendered.front().image.height()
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
                if (auto box = findWindow("^Clock$", 0s))
                    keepScreenshot(box->grab(), "unexpected-box");
                ADD_FAILURE() << "timedated set no time; it said:\n"
                              << timedatedLog().toStdString() << "\nthe program said:\n"
                              << (m_program ? m_program->output().toStdString() : std::string {})
                              << (findWindow("^Clock$", 0s) ? "\na message box is up" : "");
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
        QTemporaryDir m_busDir;
        std::optional<clocksetter_test::PrivateBus> m_bus;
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

    // The autumn night: an hour of the clock comes twice. Each row sets the
    // very instant it shows, in the offset it was shown in.
    struct AutumnCase {
        const char* name;
        const char* zone;
        const char* startUtc; // the program's clock at start
        bool secondField; // else the hour field
        int hourSteps; // up (+) or down (-) arrow clicks
        const char* applyAfterUtc; // Apply once the clock is past this, or nullptr
        int shiftSeconds; // the row's instant less the reading it froze at
        const char* note = nullptr; // the box after the set, "%1" for the row's seconds
    };

    void PrintTo(const AutumnCase& c, std::ostream* os) { *os << c.name; }

    class AutumnNight : public Timedated, public ::testing::WithParamInterface<AutumnCase> { };

    TEST_P(AutumnNight, SetsExactlyTheShownInstant)
    {
        const AutumnCase& c = GetParam();
        const qint64 start = QDateTime::fromString(c.startUtc, Qt::ISODate).toSecsSinceEpoch();
        startAt(c.zone, start);
        const RowMoment row = selectTimeField(c.secondField ? timeSecondField : timeHourField);
        stepSelectedField(c.hourSteps);
        if (c.applyAfterUtc) {
            const qint64 after = QDateTime::fromString(c.applyAfterUtc, Qt::ISODate).toMSecsSinceEpoch();
            ASSERT_LT(row.latest, after - 5000) << "too slow to start: the row froze after the change";
            ASSERT_TRUE(waitUntil([&] { return fakeNowMs() > after; }, 40s));
        }
        startTimedated(true, false);
        apply();

        const qint64 shift = c.shiftSeconds * 1000LL;
        const auto set = oneRecordBetween(row.earliest + shift, row.latest + shift + 1500);
        ASSERT_TRUE(set);
        if (c.note) {
            // Which of the two times was set, said once it is.
            QStringList prompts;
            for (qint64 ms = row.earliest; ms <= row.latest; ms += 1000)
                prompts << QString(c.note).arg(local(ms).time().second(), 2, 10, QLatin1Char('0'));
            expectBoxSayingOneOf(prompts, QString("autumn-") + c.name);
        } else {
            EXPECT_FALSE(findWindow("^Clock$", 500ms)) << "a message box came up";
        }
        EXPECT_TRUE(programSettings().empty()) << "the program set the clock itself";
    }

    // New York leaves daylight saving time at 06:00 UTC on 2026-11-01 (01:00
    // to 01:59:59 twice), Berlin at 01:00 UTC on 2026-10-25 (02:00 to 02:59:59).
    INSTANTIATE_TEST_SUITE_P(Zones, AutumnNight,
        ::testing::Values(
            // 01:10 EST, the hour stepped up: 02:10 EST, not 03:10.
            AutumnCase { "NewYork_HourUpAfterTheChange", "America/New_York", "2026-11-01T06:10:00Z", false, 1,
                nullptr, 3600 },
            // 01:10 EST stepped up to 12:10 AM, which only EDT has.
            AutumnCase { "NewYork_MidnightHourFromAfterTheChange", "America/New_York", "2026-11-01T06:10:00Z",
                false, 11, nullptr, -7200 },
            // Frozen at 01:59:5x EDT, applied at 01:00:0x EST: that instant.
            AutumnCase { "NewYork_FrozenBeforeAppliedAfter", "America/New_York", "2026-11-01T05:59:45Z", true,
                0, "2026-11-01T06:00:04Z", 0 },
            AutumnCase { "Berlin_HourUpAfterTheChange", "Europe/Berlin", "2026-10-25T01:10:00Z", false, 1,
                nullptr, 3600 },
            // 02:10 CET stepped down to 01:10, which only CEST has.
            AutumnCase { "Berlin_HourDownFromAfterTheChange", "Europe/Berlin", "2026-10-25T01:10:00Z", false,
                -1, nullptr, -7200 },
            AutumnCase { "Berlin_FrozenBeforeAppliedAfter", "Europe/Berlin", "2026-10-25T00:59:45Z", true, 0,
                "2026-10-25T01:00:04Z", 0 },
            // 02:30 EST stepped down into the repeated hour: 01:30 EST, the
            // nearer of the two, and a box says so.
            AutumnCase { "NewYork_HourDownIntoTheRepeatedHour", "America/New_York", "2026-11-01T07:30:00Z",
                false, -1, nullptr, -3600,
                "The clock was set.\n\n01:30:%1 comes twice on 2026-11-01; the clock was set to the one at "
                "UTC-05:00, the nearer to the time shown before the edit." }),
        [](const auto& info) { return std::string(info.param.name); });

    // The zone changes under an edit (the file behind /etc/localtime is
    // rewritten): refused, not moved by the zones' difference.
    TEST_F(Timedated, AZoneChangeWithThePanelOpenSetsNothing)
    {
        QTemporaryDir zones;
        ASSERT_TRUE(zones.isValid());
        const QString localtime = zones.filePath("localtime");
        ASSERT_TRUE(QFile::copy("/usr/share/zoneinfo/Europe/Berlin", localtime));
        QFile::setPermissions(localtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        {
            // The C library rereads the zone file when its time of change
            // (whole seconds) differs: make the rewrite's differ surely.
            QFile file(localtime);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(
                QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        startAt("Europe/Berlin",
            QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0), QTimeZone("Europe/Berlin")).toSecsSinceEpoch(),
            localtime);
        selectTimeField(timeSecondField);
        startTimedated(true, false);

        QFile utc("/usr/share/zoneinfo/Etc/UTC");
        ASSERT_TRUE(utc.open(QIODevice::ReadOnly));
        QFile rewritten(localtime);
        ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(rewritten.write(utc.readAll()), 0);
        rewritten.close();
        QThread::msleep(1500);
        apply();

        expectBoxSaying(
            "The clock was not set.\n\nThe time zone changed while the time was being edited: the "
            "time shown was read at UTC+02:00, the zone now gives UTC+00:00 for that moment",
            "zone-change");
        EXPECT_TRUE(m_timedated->records().empty());
        EXPECT_TRUE(programSettings().empty());
    }

    // The spring night: 02:00 to 02:59:59 do not happen in New York.
    TEST_F(Timedated, ATimeInTheSpringGapIsRefusedNamingTheGap)
    {
        startAt("America/New_York",
            QDateTime::fromString("2026-03-08T06:59:30Z", Qt::ISODate).toSecsSinceEpoch());
        const RowMoment row = selectTimeField(timeHourField);
        stepSelectedField(1);
        startTimedated(true, false);
        apply();

        // 1:59:3x AM stepped to 2:59:3x AM; the second is that of the frozen row.
        QStringList prompts;
        for (qint64 ms = row.earliest; ms <= row.latest; ms += 1000) {
            const int second = local(ms).time().second();
            prompts << QStringLiteral(
                "The clock was not set.\n\n02:59:%1 does not exist on 2026-03-08 in the local "
                "time zone: the clocks jump over it from 02:00:00 to 03:00:00")
                           .arg(second, 2, 10, QLatin1Char('0'));
        }
        expectBoxSayingOneOf(prompts, "spring-gap");
        EXPECT_TRUE(m_timedated->records().empty());
    }

    // The bus daemon stopped: the window paints on, Cancel closes the
    // panel, and nothing is set, not even by the program itself.
    TEST_F(Timedated, AStalledBusLeavesTheWindowWorkingAndSetsNothing)
    {
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        selectTimeField(timeHourField);
        stepSelectedField(1);
        startTimedated(true, false);
        ASSERT_TRUE(m_bus->stop());
        apply();
        EXPECT_TRUE(waitUntil([&] { return !okEnabled(); }, 3s)) << "Apply did not start a request";

        EXPECT_GE(rowChangesWithin(8'000), 5) << "the window did not go on ticking";
        keepScreenshot(m_window->grab(), "stalled-bus");
        ASSERT_TRUE(m_window->click(inner(cancelButton)));
        EXPECT_TRUE(
            waitUntil([&] { return m_window->geometry() && m_window->geometry()->size() != panelSize; }, 3s))
            << "Cancel did not close the panel";
        QThread::msleep(2000);
        EXPECT_TRUE(m_timedated->records().empty());
        EXPECT_TRUE(programSettings().empty()) << "the program went round the bus";
        EXPECT_FALSE(findWindow("^Clock$", 0s)) << "a message box came up";
        EXPECT_TRUE(m_bus->resume());
    }

    // The bus (and timedated with it) restarted between two Applies: the
    // program connects again, and the second Apply sets the clock.
    TEST_F(Timedated, ABusRestartedBetweenTwoAppliesIsUsedAgain)
    {
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        startTimedated(true, false);
        RowMoment row = selectTimeField(timeHourField);
        stepSelectedField(1);
        apply();
        ASSERT_TRUE(oneRecordBetween(row.earliest + 3600'000, row.latest + 3600'000 + 1500))
            << "the first Apply";
        ASSERT_TRUE(waitUntil([&] { return okEnabled(); }, 5s));
        // The row shows the edited hour until a tick writes the clock's
        // time into it again (the recorder set nothing): selecting it before
        // then would step from the edited hour.
        const QImage edited = m_window->grab().copy(inner(timeRow));
        ASSERT_TRUE(waitUntil([&] { return m_window->grab().copy(inner(timeRow)) != edited; }, 5s))
            << "the time row did not follow the clock after Apply";

        m_timedated.reset();
        m_manager.reset();
        m_bus.reset();
        QThread::msleep(500);
        startBus();
        startTimedated(true, false);

        // The hour field still has the focus: the second field first, so
        // that selecting the hour starts from what it shows.
        row = selectTimeField(timeSecondField);
        ASSERT_TRUE(m_window->click(inner(timeHourField)));
        stepSelectedField(1);
        apply();
        // The connection is made again first, which a loaded machine may
        // take a moment over: timedated then sets the row plus that moment.
        ASSERT_TRUE(oneRecordBetween(row.earliest + 3600'000, row.latest + 3600'000 + 3000))
            << "the second Apply";
        EXPECT_FALSE(findWindow("^Clock$", 500ms)) << "a message box came up";
        EXPECT_TRUE(programSettings().empty());
    }

    // timedated gives up on polkit after its own 25 s and answers NoReply
    // itself: nothing was set, and the box says so.
    TEST_F(Timedated, TimedatedsOwnNoReplyIsShownAsNotSet)
    {
        PolkitStandIn polkit(m_bus->address());
        ASSERT_TRUE(polkit.isServing());
        startAt("Europe/Berlin",
            QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0), QTimeZone("Europe/Berlin")).toSecsSinceEpoch(), {},
            true);
        selectTimeField(timeHourField);
        stepSelectedField(1);
        startTimedated(true, false);
        apply();

        expectBoxSaying(
            "The clock was not set.\n\nAuthorization took too long: org.freedesktop.timedate1 stopped "
            "waiting for it: Method call timed out (org.freedesktop.DBus.Error.NoReply)",
            "polkit-timeout", 40s);
        EXPECT_GT(polkit.questions(), 0) << "timedated did not ask polkit";
        EXPECT_TRUE(m_timedated->records().empty());
        EXPECT_TRUE(programSettings().empty());
    }

    // Closed while timedated holds the request: the program stays, without
    // its window, until the answer has come (a refusal still shown in a
    // box), then ends.
    class ClosingWhilePending : public Timedated, public ::testing::WithParamInterface<bool> { };

    TEST_P(ClosingWhilePending, KeepsTheProgramUntilTheAnswer)
    {
        const bool refused = GetParam(); // timedated refuses: NTP is on
        startWithPanel("Europe/Berlin", QDateTime(QDate(2026, 6, 15), QTime(7, 30, 0)));
        const RowMoment row = selectTimeField(timeHourField);
        stepSelectedField(1);
        startTimedated(true, refused);
        ASSERT_TRUE(m_timedated->stop());
        const qint64 applied = apply();
        ASSERT_TRUE(waitUntil([&] { return !okEnabled(); }, 3s));

        // Asked again, should the first ask go astray.
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            // The window as it is now: Qt may have made its X window anew.
            const auto current = findWindow("^Clock - ", 2s);
            ASSERT_TRUE(current);
            if (current->id() != m_window->id())
                std::fprintf(stderr, "the window is %s now, was %s\n", qPrintable(current->id()),
                    qPrintable(m_window->id()));
            ASSERT_TRUE(askToClose(*current));
            closed = waitUntil([&] { return !findWindow("^Clock - ", 0s); }, 3s);
        }
        ASSERT_TRUE(closed) << "the window stayed; its time row changed " << rowChangesWithin(2000)
                            << " times in 2 s";
        QThread::msleep(2000);
        EXPECT_TRUE(m_program->running()) << "the program ended with the request pending";

        const qint64 resumed = fakeNowMs();
        ASSERT_TRUE(m_timedated->resume());
        if (refused) {
            expectBoxSaying("The clock was not set.\n\nAutomatic time synchronization is enabled "
                            "(org.freedesktop.timedate1.AutomaticTimeSyncEnabled)",
                "closed-refused");
            EXPECT_TRUE(m_timedated->records().empty());
        } else {
            const qint64 waited = resumed - applied;
            ASSERT_TRUE(oneRecordBetween(
                row.earliest + 3600'000 + waited - 300, row.latest + 3600'000 + waited + 1500));
        }
        EXPECT_TRUE(waitUntil([&] { return !m_program->running(); }, 10s))
            << "the program stayed after the answer";
    }

    INSTANTIATE_TEST_SUITE_P(Answers, ClosingWhilePending, ::testing::Values(false, true),
        [](const auto& info) { return std::string(info.param ? "Refused" : "Set"); });
}
}

int main(int argc, char** argv)
{
    if (!e2e::takeArguments(argc, argv))
        return 2;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LC_ALL", "C");
    // A key held by a slow server repeats; none of the tests holds one.
    QProcess::execute("xset", { "r", "off" });
    QApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    // A filter that names no test (a case renamed) must not pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matches the filter\n");
        return 1;
    }
    return failed;
}
