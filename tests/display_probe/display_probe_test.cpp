#include <display_probe.h>

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace display_probe;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one scope, then puts back what was there.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void set(std::string const& name, std::string const& value)
    {
        char const* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

fs::path qt_platform_plugin(char const* file)
{
    return fs::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms" / file;
}

}

// No X or Wayland display is reachable here; the table checks what is
// decided from the environment alone, as Qt would read it.
TEST(DisplayProbe, ChoosesAsQtWouldOrSaysWhyNot)
{
    fs::path const plugins = fs::path(testing::TempDir()) / "display_probe_plugins";
    fs::create_directories(plugins / "platforms");
    std::ofstream(plugins / "platforms" / "libqelsewhere.so") << "";
    std::string const folder = (plugins / "platforms").string();
    std::string const base = plugins.string();

    struct Case {
        char const* qt_platform;
        std::string plugin_path;
        std::string qt_plugin_path;
        char const* display;
        char const* wayland;
        bool trust_named;
        bool reachable;
        bool misconfigured;
        char const* problem; // a part of the message, when not reachable
    };
    Case const cases[] = {
        // Nothing named: Wayland, then X, else why not.
        { "", "", "", "", "", true, false, false, "no graphical display is reachable (neither DISPLAY nor" },
        { "", "", "", ":4711", "wayland-nothing", true, false, false,
            "cannot connect to DISPLAY=:4711, WAYLAND_DISPLAY=wayland-nothing" },
        // A name with no plugin is never taken: Qt would abort on it.
        { "bogus", "", "", "", "", true, false, true, "QT_QPA_PLATFORM=bogus names no Qt platform plugin" },
        { "bogus", "", "", "", "", false, false, true, "QT_QPA_PLATFORM=bogus names no Qt platform plugin" },
        { "bogus:size=10x10;nothing", "", "", "", "", true, false, true,
            "QT_QPA_PLATFORM=bogus:size=10x10;nothing" },
        { ";", "", "", "", "", true, false, true, "QT_QPA_PLATFORM=; names" },
        { "../offscreen", "", "", "", "", true, false, true, "names no Qt platform plugin" },
        // Qt passes over a missing name to the next, and takes any case.
        { "bogus;offscreen", "", "", "", "", true, true, false, "" },
        { "bogus;OffScreen:size=10x10", "", "", "", "", true, true, false, "" },
        // A platform without a display counts only when trusted.
        { "offscreen", "", "", "", "", true, true, false, "" },
        { "offscreen", "", "", "", "", false, false, false, "QT_QPA_PLATFORM=offscreen shows no window" },
        // X named in any case, or behind a missing name, needs its display;
        // when it does not answer, Qt goes on to the next entry.
        { "XCB", "", "", "", "", true, false, false,
            "no X display for QT_QPA_PLATFORM=XCB: neither DISPLAY" },
        { "nosuch;xcb", "", "", ":4711", "", true, false, false,
            "no X display for QT_QPA_PLATFORM=nosuch;xcb: cannot connect to DISPLAY=:4711" },
        { "xcb;offscreen", "", "", ":4711", "", true, true, false, "" },
        { "xcb;offscreen", "", "", ":4711", "", false, false, false, "shows no window" },
        // Plugin folders from the environment, each of a list.
        { "elsewhere", "", "", "", "", true, false, true, "names no Qt platform plugin" },
        { "elsewhere", folder, "", "", "", true, true, false, "" },
        { "elsewhere", "/nonexistent:" + folder, "", "", "", true, true, false, "" },
        { "elsewhere", "", "/nonexistent:" + base, "", "", true, true, false, "" },
        { "ELSEWHERE", "", base, "", "", true, true, false, "" },
        // What the environment says reaches the terminal only escaped.
        { "bogus\x1b]0;PWNED\a", "", "", "", "", true, false, true,
            "QT_QPA_PLATFORM=bogus\\e]0;PWNED\\x07 names" },
        { "", "", "", ":4711\x1b[31m", "w\x1b[2J", true, false, false,
            "DISPLAY=:4711\\e[31m, WAYLAND_DISPLAY=w\\e[2J" },
    };
    for (Case const& c : cases) {
        ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", c.qt_platform);
        environment.set("QT_QPA_PLATFORM_PLUGIN_PATH", c.plugin_path);
        environment.set("QT_PLUGIN_PATH", c.qt_plugin_path);
        environment.set("DISPLAY", c.display);
        environment.set("WAYLAND_DISPLAY", c.wayland);
        std::string const what = std::string("QT_QPA_PLATFORM=") + c.qt_platform + " plugins=" + c.plugin_path
            + " qt plugins=" + c.qt_plugin_path + " DISPLAY=" + c.display + (c.trust_named ? " trusted" : "");
        Platform const platform = find_platform(c.trust_named);
        EXPECT_EQ(platform.reachable, c.reachable) << what << ": " << platform.problem;
        EXPECT_EQ(platform.misconfigured, c.misconfigured) << what;
        EXPECT_FALSE(platform.x.is_open()) << what;
        // What is named is left for Qt to read again.
        EXPECT_EQ(platform.platform, "") << what;
        if (!c.reachable) {
            EXPECT_NE(platform.problem.find(c.problem), std::string::npos)
                << what << ": " << platform.problem;
        }
        EXPECT_EQ(platform.problem.find('\x1b'), std::string::npos) << what;
    }
    fs::remove_all(plugins);
}

TEST(DisplayProbe, AValueIsShownWithItsControlCharactersEscaped)
{
    struct Case {
        std::string value;
        std::string shown;
    };
    for (auto const& [value, shown] : {
             Case { "x\x1b]0;PWNED\a\x1b[31m", "x\\e]0;PWNED\\x07\\e[31m" },
             Case { "tab\there, line\nend, delete\x7f", "tab\\x09here, line\\x0aend, delete\\x7f" },
             Case { "C:\\display", "C:\\\\display" }, // a backslash is doubled: no escape is ambiguous
             Case { "caf\xc3\xa9 \xe2\x96\x88", "caf\xc3\xa9 \xe2\x96\x88" }, // UTF-8 stays
             Case { "\xc2\x9b"
                    "31m",
                 "\\u009b31m" }, // a C1 control (CSI) in UTF-8
             Case { "\x9b"
                    "31m \xff \xc3",
                 "\\x9b31m \\xff \\xc3" }, // bytes that are no UTF-8
             Case { "", "" },
         })
        EXPECT_EQ(shown_value(value), shown) << value;
}

TEST(DisplayProbe, APluginIsFoundByItsKeyNotOnlyByItsFileName)
{
    fs::path const installed = qt_platform_plugin("libqoffscreen.so");
    ASSERT_TRUE(fs::exists(installed));
    fs::path const folder = fs::path(testing::TempDir()) / "display_probe_keys";
    fs::create_directories(folder);
    fs::copy_file(installed, folder / "libqrenamed.so", fs::copy_options::overwrite_existing);

    std::vector<std::string> const folders { folder.string() };
    EXPECT_TRUE(platform_plugin_installed("offscreen", folders));
    EXPECT_TRUE(platform_plugin_installed("OFFSCREEN", folders));
    EXPECT_TRUE(platform_plugin_installed("renamed", folders));
    EXPECT_FALSE(platform_plugin_installed("minimal", folders));
    fs::remove_all(folder);
}
