// The desktop's settings as XSETTINGS carries them, and the sound theme they
// name. The wire form is read from data made here; the desktop's theme is
// taken from a settings owner this test puts on a private X server (see
// CMakeLists.txt), with a sound theme of its own.

#include "forms/soundtheme.h"
#include "forms/xsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using forms::xsettingsText;

// Builds settings in their wire form, in either byte order.
class Wire {
public:
    explicit Wire(bool bigEndian)
        : m_big(bigEndian)
    {
        // The first byte tells the reader which order the numbers are in: 0 for least significant
        // byte first, 1 for most significant. Three unused bytes bring the serial to offset 4 and
        // the count to offset 8.
        m_data.append(static_cast<char>(bigEndian ? 1 : 0));
        m_data.append(3, '\0');
        number(7); // serial
        number(0); // count, filled in by data()
    }

    // The header ends on a four-byte boundary and the value is four bytes itself, so nothing is
    // padded here.
    Wire& integer(const QByteArray& name, std::uint32_t value)
    {
        header(0, name);
        number(value);
        return *this;
    }

    Wire& text(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        // The length written is that of the bare text; the padding after it is not counted, so a
        // reader has to round up to reach the next setting.
        number(static_cast<std::uint32_t>(value.size()));
        m_data.append(value);
        pad(value.size());
        return *this;
    }

    // A colour is four 16-bit channels, eight bytes without a length, which a reader looking for a
    // text must step over.
    Wire& colour(const QByteArray& name)
    {
        header(2, name);
        m_data.append(8, '\x7f');
        return *this;
    }

    // Patches the count into a copy, so the builder's own bytes keep their zero there and settings
    // can still be added afterwards.
    QByteArray data() const
    {
        QByteArray out = m_data;
        const std::uint32_t count = m_count;
        for (int i = 0; i < 4; ++i)
            out[8 + i] = static_cast<char>(count >> (m_big ? 24 - 8 * i : 8 * i));
        return out;
    }

private:
    // The part common to all types: type, a spare byte, the name's 16-bit length, the padded name
    // and a serial. Each call counts one setting, so the caller must append exactly one value
    // after it.
    void header(char type, const QByteArray& name)
    {
        m_data.append(type);
        m_data.append('\0');
        const auto length = static_cast<std::uint16_t>(name.size());
        m_data.append(static_cast<char>(m_big ? length >> 8 : length & 0xff));
        m_data.append(static_cast<char>(m_big ? length & 0xff : length >> 8));
        m_data.append(name);
        pad(name.size());
        number(3); // last-change serial
        ++m_count;
    }

    // Takes the bytes by shifting, whatever the order of the machine: 400 (0x190) becomes 00 00 01
    // 90 with the most significant first, 90 01 00 00 otherwise.
    void number(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_data.append(static_cast<char>(value >> (m_big ? 24 - 8 * i : 8 * i)));
    }

    // Zeros up to the next multiple of four: 11 bytes get 1, and the outer remainder turns the 4
    // that a length of 12 would give into 0.
    void pad(qsizetype length) { m_data.append(static_cast<int>((4 - length % 4) % 4), '\0'); }

    QByteArray m_data;
    bool m_big;
    std::uint32_t m_count = 0;
};

// The number and the colour stand before the sought texts, so a reader that skips either by the
// wrong size misses them. The names are 19, 10, 12, 18 and 13 bytes long and so need 1, 2, 0, 2
// and 3 bytes of padding.
QByteArray desktopSettings(bool bigEndian)
{
    return Wire(bigEndian)
        .integer("Net/DoubleClickTime", 400)
        .colour("Net/Colour")
        .text("Gtk/FontName", "Sans 10")
        .text("Net/SoundThemeName", "ocean-waves")
        .text("Net/ThemeName", "Adwaita")
        .data();
}

TEST(XSettings, ATextIsFoundAmongSettingsOfEveryTypeInBothByteOrders)
{
    for (const bool big : { false, true }) {
        SCOPED_TRACE(big ? "MSB first" : "LSB first");
        const QByteArray settings = desktopSettings(big);
        EXPECT_EQ(xsettingsText(settings, "Net/SoundThemeName"), QStringLiteral("ocean-waves"));
        EXPECT_EQ(xsettingsText(settings, "Net/ThemeName"), QStringLiteral("Adwaita"));
        EXPECT_EQ(xsettingsText(settings, "Net/NoSuchSetting"), std::nullopt);
        EXPECT_EQ(xsettingsText(settings, "Net/DoubleClickTime"), std::nullopt) << "a number is no text";
    }
}

TEST(XSettings, MalformedDataGivesNothing)
{
    const QByteArray whole = desktopSettings(false);
    // Cut anywhere before the setting's end: never read past the data.
    const qsizetype end = whole.indexOf("ocean-waves") + 11;
    // Starts with no data at all and stops one byte short of the complete text, so each cut loses
    // at least its last letter.
    for (qsizetype length = 0; length < end; ++length)
        EXPECT_EQ(xsettingsText(whole.left(length), "Net/SoundThemeName"), std::nullopt)
            << length << " bytes";
    QByteArray badOrder = whole;
    // Neither 0 nor 1, so the order of the numbers is unknown, though the rest of the data is
    // intact.
    badOrder[0] = 'l';
    EXPECT_EQ(xsettingsText(badOrder, "Net/SoundThemeName"), std::nullopt);
    // A count and a length far beyond the data.
    QByteArray hugeCount = whole;
    // Byte 11 is the count's highest in this order, making 5 settings 0x7f000005. The name asked
    // for is absent, so the reader runs through the five real ones and on to the end of the data.
    hugeCount[11] = '\x7f';
    EXPECT_EQ(xsettingsText(hugeCount, "Net/NoSuchSetting"), std::nullopt);
    // Turns the text's length from 1 into 0x7fffffff. The x in the pattern keeps the count, also
    // 1, from being replaced: a type byte follows that one. The explicit size of 5 is needed
    // because the bytes contain zeros.
    const QByteArray hugeText
        = Wire(false)
              .text("Net/SoundThemeName", "x")
              .data()
              .replace(QByteArray("\x01\x00\x00\x00x", 5), QByteArray("\xff\xff\xff\x7fx", 5));
    EXPECT_EQ(xsettingsText(hugeText, "Net/SoundThemeName"), std::nullopt);
}

// ----- On a private X server (run under xvfb-run, with the platform xcb).

// A settings manager of the test's own: a window owning the screen's
// settings selection, its settings in the property.
class SettingsManager {
public:
    explicit SettingsManager(const QByteArray& settings)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // xcb_connect returns an object even when it fails, so the error has to be asked for;
        // ready() then stays false and the destructor still releases the connection.
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t property = atom("_XSETTINGS_SETTINGS");
        // The settings go in before the selection is taken, so whoever finds the owner finds them
        // there. Format 8 makes the server pass the bytes on unswapped; their order is told by the
        // first of them.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, property, property, 8,
            static_cast<std::uint32_t>(settings.size()), settings.constData());
        xcb_set_selection_owner(m_connection, m_window, atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
        // The reply is of no interest, but waiting for it means that the server has handled the
        // requests before it, so another connection now sees the owner.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_ready = true;
    }

    // Closing the connection destroys the window and with it the ownership, which leaves the next
    // test without a settings manager.
    ~SettingsManager() { xcb_disconnect(m_connection); }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    bool ready() const { return m_ready; }

private:
    xcb_atom_t atom(const char* name)
    {
        // Waits for the server's answer. The 0 for only-if-exists creates a name not known yet,
        // and the reply is malloc'ed, hence std::free.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : 0;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    bool m_ready = false;
};

// A sound theme of the test's own with one sound no other theme has, found
// through XDG_DATA_DIRS (set by CMakeLists.txt to the folder given here).
void makeTheme(const QString& dataDir)
{
    const QString folder = dataDir + QStringLiteral("/sounds/clock-test-desk/stereo");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(dataDir + QStringLiteral("/sounds/clock-test-desk/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        "[Sound Theme]\nName=Clock test desk\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
    // A tenth of a second of 8-bit mono silence at 8000 Hz.
    const int samples = 800;
    QByteArray wav("RIFF");
    const auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(static_cast<char>(v >> (8 * i)));
    };
    const auto le16 = [&](std::uint16_t v) {
        wav.append(static_cast<char>(v & 0xff));
        wav.append(static_cast<char>(v >> 8));
    };
    // The size of all that follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk's header and the 800 samples, 836 in all.
    le32(36 + samples);
    wav.append("WAVEfmt ");
    le32(16);
    le16(1); // PCM
    le16(1); // mono
    le32(8000);
    // Bytes per second: 8000 samples of one byte, the same as the rate before it.
    le32(8000);
    le16(1);
    le16(8);
    wav.append("data");
    le32(samples);
    // Samples of 8 bits are unsigned, so silence is the middle value 0x80 and not zero.
    wav.append(samples, '\x80');
    QFile sound(folder + QStringLiteral("/x-clock-test-chime.wav"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(wav);
}

class DesktopSoundTheme : public testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray dataDir = qgetenv("FORMS_SOUND_DATA_DIR");
        ASSERT_FALSE(dataDir.isEmpty()) << "run with the sound theme's data folder (see CMakeLists.txt)";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Comes last: a failed assertion in makeTheme only leaves that function, but as a fatal
        // failure in SetUp it still keeps the test's body from running.
        makeTheme(QString::fromLocal8Bit(dataDir));
    }
};

TEST_F(DesktopSoundTheme, TheThemeTheDesktopNamesIsPlayed)
{
    SettingsManager manager(Wire(false).text("Net/SoundThemeName", "clock-test-desk").data());
    ASSERT_TRUE(manager.ready());
    // Checked apart from the theme, so a failure shows whether reading the setting or finding the
    // theme went wrong.
    EXPECT_EQ(forms::desktopSetting("Net/SoundThemeName"), QStringLiteral("clock-test-desk"));
    forms::SoundTheme theme;
    EXPECT_EQ(theme.themeName(), QStringLiteral("clock-test-desk"));
    // Only the theme made here has this sound, so playing it shows that the theme's files were
    // found and not just its name.
    EXPECT_TRUE(theme.play(QStringLiteral("x-clock-test-chime")));
}

TEST_F(DesktopSoundTheme, WithoutASettingsManagerTheFreedesktopThemeIsUsed)
{
    EXPECT_EQ(forms::desktopSetting("Net/SoundThemeName"), std::nullopt);
    forms::SoundTheme theme;
    EXPECT_EQ(theme.themeName(), QStringLiteral("freedesktop"));
    EXPECT_FALSE(theme.play(QStringLiteral("x-clock-test-chime"))) << "only the desktop's theme has it";
}

TEST_F(DesktopSoundTheme, ASettingsManagerWithoutATheme)
{
    // Settings are present and readable, here with the most significant byte first, but none names
    // a sound theme, so the result must be the same as with no manager.
    SettingsManager manager(Wire(true).text("Net/ThemeName", "Adwaita").integer("Net/CursorBlink", 1).data());
    ASSERT_TRUE(manager.ready());
    forms::SoundTheme theme;
    EXPECT_EQ(theme.themeName(), QStringLiteral("freedesktop"));
}

}
