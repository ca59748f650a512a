#include "forms_fixture.h"

#include "forms/font.h"
#include "forms/form.h"
#include "forms/screen.h"
#include "forms/soundtheme.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using namespace forms;

class Runtimes : public FormsTest { };

TEST_F(Runtimes, ClockFunctionsReadTheClockEachTime)
{
    EXPECT_EQ(runtime.Time(), QTime(7, 5, 9));
    EXPECT_EQ(runtime.Date(), QDate(2026, 3, 1));
    clock.advance(1000);
    EXPECT_EQ(runtime.Now(), QDateTime(QDate(2026, 3, 1), QTime(7, 5, 10)));
}

// What the runtime answered: nothing yet, or the setter's answer.
struct Answers {
    int count = 0;
    std::optional<ClockOutcome> last;
    ClockSetter::Answer take()
    {
        return [this](ClockOutcome outcome) {
            ++count;
            last = std::move(outcome);
        };
    }
};

struct SetTimeCase {
    const char* text;
    QTime asked;
};

class SetTimeFromText : public Runtimes, public testing::WithParamInterface<SetTimeCase> { };

TEST_P(SetTimeFromText, AsksTheSetterForThatTimeOnTheGivenDay)
{
    Answers answers;
    runtime.SetTime(
        QDateTime(QDate(2026, 2, 28), QTime(23, 0)), QString::fromLatin1(GetParam().text), answers.take());
    EXPECT_EQ(answers.count, 1);
    ASSERT_TRUE(answers.last);
    EXPECT_TRUE(answers.last->isSet());
    ASSERT_EQ(setter.asked().size(), 1u);
    EXPECT_EQ(setter.asked()[0].wanted, QDateTime(QDate(2026, 2, 28), GetParam().asked));
    EXPECT_EQ(setter.asked()[0].asked, QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 2, 28), GetParam().asked));
}

INSTANTIATE_TEST_SUITE_P(Texts, SetTimeFromText,
    testing::Values(SetTimeCase { "12:30:0 AM", QTime(0, 30, 0) },
        SetTimeCase { "12:30:0 PM", QTime(12, 30, 0) }, SetTimeCase { "7:5:9 PM", QTime(19, 5, 9) },
        SetTimeCase { "19:5:9", QTime(19, 5, 9) }));

TEST_F(Runtimes, RefusalsComeBackAsTheAnswer)
{
    Answers answers;
    setter.refuseWith(QStringLiteral("Automatic time synchronization is enabled"));
    runtime.SetTime(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)), QStringLiteral("7:5:9 PM"), answers.take());
    ASSERT_TRUE(answers.last);
    EXPECT_EQ(answers.last->kind, ClockOutcome::Kind::Refused);
    EXPECT_EQ(answers.last->reason, QStringLiteral("Automatic time synchronization is enabled"));

    setter.accept();
    runtime.SetTime(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)), QStringLiteral("7:5:9 XM"), answers.take());
    EXPECT_EQ(answers.count, 2);
    ASSERT_TRUE(answers.last);
    EXPECT_EQ(answers.last->kind, ClockOutcome::Kind::Refused);
    EXPECT_TRUE(answers.last->reason.contains(QStringLiteral("7:5:9 XM")));
    EXPECT_EQ(setter.requests().size(), 1u); // the unreadable text never reached the system
}

// The answer of a slow setter reaches the caller when it comes, not before.
TEST_F(Runtimes, ALateAnswerIsPassedOnWhenItComes)
{
    Answers answers;
    setter.holdAnswers();
    runtime.SetTime(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)), QStringLiteral("8:0:0 AM"), answers.take());
    EXPECT_EQ(answers.count, 0);
    clock.advance(3'000);
    setter.answerHeld();
    EXPECT_EQ(answers.count, 1);
    ASSERT_TRUE(answers.last);
    EXPECT_TRUE(answers.last->isSet());
    EXPECT_EQ(clock.now().time(), QTime(8, 0, 3));
}

TEST_F(Runtimes, BeepAndMessageBoxGoToTheirHooks)
{
    runtime.Beep();
    runtime.Beep();
    EXPECT_EQ(runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm")),
        MsgBoxResult::Ok);
    EXPECT_EQ(beeps, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("Alaram time!!!!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Alarm"));
}

// The beep plays the first of its sounds that the sound theme plays; where
// none plays (no sound server or device, no such sound), it rings the bell.
TEST_F(Runtimes, TheBeepPlaysTheFirstSoundThatPlaysElseRingsTheBell)
{
    const QStringList alarm { QStringLiteral("alarm-clock-elapsed"), QStringLiteral("bell") };
    struct Case {
        const char* name;
        std::optional<QStringList> sounds; // empty: as the runtime starts
        QStringList playable;
        QStringList tried;
        int bells;
    };
    const Case cases[] = {
        { "the first plays", alarm, alarm, { alarm[0] }, 0 },
        { "only the second plays", alarm, { alarm[1] }, alarm, 0 },
        { "none plays", alarm, {}, alarm, 1 },
        { "as the runtime starts", {}, { QStringLiteral("bell") }, { QStringLiteral("bell") }, 0 },
        { "as the runtime starts, no sound", {}, {}, { QStringLiteral("bell") }, 1 },
        { "no sounds to try", QStringList {}, alarm, {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeSetter setter(&clock);
        Runtime runtime(clock, setter);
        QStringList tried;
        int bells = 0;
        if (c.sounds)
            runtime.setBeepSounds(*c.sounds);
        runtime.setSoundHook([&](const QString& event) {
            tried << event;
            return c.playable.contains(event);
        });
        runtime.setBellHook([&] { ++bells; });
        runtime.Beep();
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(bells, c.bells);
    }
}

// The real sound theme: a sound that no theme has is not played, whether or
// not a sound server or device answers; nothing hangs or crashes.
TEST(SoundThemes, ASoundTheThemeLacksIsNotPlayed)
{
    SoundTheme theme;
    EXPECT_FALSE(theme.play(QStringLiteral("no-such-sound-in-any-theme")));
    EXPECT_FALSE(theme.play(QStringLiteral("no-such-sound-in-any-theme")));
}

// Run with a sound device that plays into nothing (ALSA's null device, see
// CMakeLists.txt): the theme's sounds play, so the beep rings no bell.
TEST(SoundDevice, TheThemesSoundsPlayAndTheBeepRingsNoBell)
{
    if (!qEnvironmentVariableIsSet("FORMS_NULL_SOUND_DEVICE"))
        GTEST_SKIP() << "needs the null sound device of its own test run";
    SoundTheme theme;
    EXPECT_TRUE(theme.play(QStringLiteral("alarm-clock-elapsed")));
    EXPECT_TRUE(theme.play(QStringLiteral("bell")));
    EXPECT_FALSE(theme.play(QStringLiteral("no-such-sound-in-any-theme")));

    FakeClock clock;
    FakeSetter setter(&clock);
    Runtime runtime(clock, setter);
    runtime.setBeepSounds({ QStringLiteral("alarm-clock-elapsed"), QStringLiteral("bell") });
    int bells = 0;
    runtime.setBellHook([&] { ++bells; });
    runtime.Beep();
    EXPECT_EQ(bells, 0);
}

// A program that ends while its sounds still play (the window closed during
// the alarm) ends cleanly: the theme stops them and keeps the driver loaded
// for its threads, which would otherwise run on in unloaded code. Each round
// is a process of its own (this test program again, started afresh rather
// than forked from a process with threads), as the fault shows only on the
// way out.
TEST(SoundDevice, EndingWhileSoundsPlayEndsCleanly)
{
    if (!qEnvironmentVariableIsSet("FORMS_NULL_SOUND_DEVICE"))
        GTEST_SKIP() << "needs the null sound device of its own test run";
    if (qEnvironmentVariableIsSet("FORMS_SOUND_ROUND")) {
        {
            SoundTheme theme;
            theme.play(QStringLiteral("alarm-clock-elapsed"));
            theme.play(QStringLiteral("bell"));
        }
        // Time for a player thread left behind to run into an unloaded driver.
        usleep(100000);
        std::exit(0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FORMS_SOUND_ROUND"), QStringLiteral("1"));
    int failed = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=SoundDevice.EndingWhileSoundsPlayEndsCleanly") });
        ASSERT_TRUE(child.waitForFinished(20000)) << "round " << round << " did not end";
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failed;
    }
    EXPECT_EQ(failed, 0);
}

TEST_F(Runtimes, RealMessageBoxIsModalWithOkAndTheTitle)
{
    runtime.setMsgBoxHook({});
    QString title;
    QString text;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    EXPECT_EQ(title, QStringLiteral("Alarm"));
    EXPECT_EQ(text, QStringLiteral("Alaram time!!!!"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(Runtimes, FormatsWithItsRegionalTexts)
{
    runtime.setLocaleTexts({ QString(), QString(), QLocale::c() });
    EXPECT_EQ(runtime.Format(QTime(19, 5, 9), QStringLiteral("hh:mm:ss AMPM")), QStringLiteral("07:05:09 "));
    runtime.setLocaleTexts(LocaleTexts::fromLocale(QLocale(QStringLiteral("en_GB"))));
    EXPECT_EQ(runtime.Format(runtime.Now(), QStringLiteral("AMPM")), QStringLiteral("am"));
    EXPECT_EQ(runtime.ShortDate(runtime.Date()), QStringLiteral("01/03/2026"));
}

// Whether a text can be shown: in the face itself or in an installed face
// the platform falls back on (the test machine has DejaVu, VL Gothic and
// Lexi Gulim); a character no face has, or one among others, cannot.
TEST(Fonts, CanShowWhatSomeInstalledFaceHas)
{
    const QFont face = toQFont({});
    struct Case {
        const char32_t* text;
        bool shown;
    };
    for (const Case c :
        { Case { U"AM", true }, Case { U"", true }, Case { U"\u05DC\u05E4\u05E0\u05D4", true },
            Case { U"\u0635", true }, Case { U"\u5348\u524D", true }, Case { U"\uC624\uC804", true },
            Case { U"\U000F0001", false }, Case { U"A\U000F0001M", false } }) {
        const QString text = QString::fromUcs4(c.text);
        EXPECT_EQ(canShow(text, face), c.shown) << text.toStdString();
    }
}

TEST_F(Runtimes, DesignFacesMapToInstalledOnes)
{
    struct Case {
        const char* face;
        const char* installed;
    };
    for (const Case c :
        { Case { "Times New Roman", "Liberation Serif" }, Case { "MS Sans Serif", "Liberation Sans" } }) {
        const QFontInfo info(toQFont({ QString::fromLatin1(c.face), 24 }));
        EXPECT_EQ(info.family(), QString::fromLatin1(c.installed)) << c.face;
        EXPECT_EQ(info.pixelSize(), 32);
    }
}

// A missing face comes as its first installed stand-in, the face Qt would
// substitute; an installed face, or one without an installed stand-in, as
// named.
TEST_F(Runtimes, AMissingFaceIsAskedForByItsFirstInstalledStandIn)
{
    substituteFace({ QStringLiteral("Missing Face One"), { "No Such Face", "DejaVu Serif", "DejaVu Sans" } });
    substituteFace({ QStringLiteral("Missing Face Two"), { "No Such Face" } });
    substituteFace({ QStringLiteral("DejaVu Sans"), { "DejaVu Serif" } });
    const struct {
        const char* name;
        const char* family;
    } cases[] = {
        { "Missing Face One", "DejaVu Serif" },
        { "Missing Face Two", "Missing Face Two" },
        { "DejaVu Sans", "DejaVu Sans" },
    };
    for (const auto& c : cases) {
        const QFont font = toQFont({ QString::fromLatin1(c.name), 12, true, false });
        // Qt keeps stand-ins' names in lower case.
        EXPECT_EQ(font.family().compare(QLatin1String(c.family), Qt::CaseInsensitive), 0)
            << c.name << ": " << font.family().toStdString();
        EXPECT_EQ(font.pixelSize(), 16) << c.name;
        EXPECT_TRUE(font.bold()) << c.name;
    }
    QFont::removeSubstitutions(QStringLiteral("DejaVu Sans"));
}

// A caption in a face that is missing: the stand-in that sets it largest
// inside its room, at most at the designed size.
TEST_F(Runtimes, CaptionFontsAreChosenByWhatFits)
{
    substituteFace({ QStringLiteral("Wide Display Face"), { "DejaVu Sans", "DejaVu Sans Condensed" } });
    const Font display { QStringLiteral("Wide Display Face"), 24 }; // 32 pixels
    const QString caption = QStringLiteral("Clock");
    const auto width = [&](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(caption); };
    const double wide = width(toQFont({ QStringLiteral("DejaVu Sans"), 24 }));
    const double narrow = width(toQFont({ QStringLiteral("DejaVu Sans Condensed"), 24 }));
    ASSERT_LT(narrow + 4, wide);

    struct Case {
        const char* name;
        QSizeF room;
        const char* family;
        bool designedSize;
    };
    for (const Case c : {
             Case { "room for the first", { wide + 2, 0 }, "DejaVu Sans", true },
             Case { "room for the narrower only", { narrow + 2, 0 }, "DejaVu Sans Condensed", true },
             Case { "room for neither", { narrow * 0.7, 0 }, "DejaVu Sans Condensed", false },
             Case { "too low", { wide + 2, 20 }, "DejaVu Sans", false },
             Case { "no room given", { 0, 0 }, "DejaVu Sans", true },
         }) {
        const QFont font = captionFont(display, caption, c.room);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family)) << c.name;
        EXPECT_EQ(font.pixelSize() == 32, c.designedSize) << c.name << ": " << font.pixelSize();
        if (c.room.width() > 0) {
            const QFontMetricsF metrics(font);
            EXPECT_LE(metrics.horizontalAdvance(caption), c.room.width()) << c.name;
            if (c.room.height() > 0) {
                EXPECT_LE(metrics.ascent() + metrics.tightBoundingRect(caption).bottom(), c.room.height())
                    << c.name;
            }
        }
    }

    // An installed face is shown as designed, fitting or not.
    EXPECT_EQ(captionFont({ QStringLiteral("DejaVu Sans"), 24 }, caption, { 10, 0 }).pixelSize(), 32);
}

// Whether a face is installed is kept between captions, until the fonts
// change: a face added while the program runs is shown as designed.
TEST_F(Runtimes, CaptionFontsFollowFacesAddedLater)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // DejaVu Sans under a family name of the same length, in both of the
    // name table's encodings, so that every table keeps its place.
    const QByteArray installed = "DejaVu Sans";
    const QByteArray added = "Latecomer X";
    const auto wide = [](const QByteArray& name) {
        QByteArray result;
        for (const char c : name)
            result.append('\0').append(c);
        return result;
    };
    QByteArray data = file.readAll();
    data.replace(installed, added).replace(wide(installed), wide(added));

    substituteFace({ QString::fromLatin1(added), { QString::fromLatin1(installed) } });
    const Font designed { QString::fromLatin1(added), 24 }; // 32 pixels
    const QString caption = QStringLiteral("Clock");
    const auto shown = [&] { return captionFont(designed, caption, { 10, 0 }).pixelSize(); };
    EXPECT_LT(shown(), 32) << "the stand-in, made to fit";
    const int id = QFontDatabase::addApplicationFontFromData(data);
    ASSERT_NE(id, -1);
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(added)));
    EXPECT_EQ(shown(), 32) << "the added face, as designed";
    QFontDatabase::removeApplicationFont(id);
    EXPECT_LT(shown(), 32) << "the stand-in again";
}

TEST_F(Runtimes, ScreenWidthIsInTwips)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(Screen().width(), static_cast<float>(screen->geometry().width() * 15));
}

}
