/*
 * Checks how a Qt platform is looked up from environment variables and plugin folders. The tests
 * of find_window_platform make a new ScopedEnvironment for each case, so no setting reaches the
 * next case or the rest of the process. Those that need plugins of their own build a folder under
 * the test's temporary directory and remove it at the end.
 */
#include "window_platform.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace graphics::displays;

namespace {

// Sets environment variables for one scope, then puts back what was there.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        for (auto const& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // A null value unsets the variable. The old value is copied before the change, since getenv's
    // pointer need not stay valid after it, and an unset variable is kept apart from one set to an
    // empty text.
    void set(std::string const& name, char const* value)
    {
        char const* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}

TEST(WindowPlatform, APlatformNamedButNotInstalledIsNoWindow)
{
    struct Case {
        char const* chosen;
        bool forced;
        bool reachable;
    };
    // One installed name in the list is enough, read without the options after its colon:
    // "bogus;OffScreen:size=10x10" is reachable through its second entry. ";" holds only empty
    // names and "../offscreen" is a path, so neither counts.
    for (auto const& [chosen, forced, reachable] : {
             Case { "bogus", true, false },
             Case { "bogus", false, false },
             Case { "bogus:size=10x10;nothing", true, false },
             Case { ";", true, false },
             Case { "../offscreen", true, false },
             // Qt passes over a missing name to the next, and takes any case.
             Case { "bogus;offscreen", true, true },
             Case { "bogus;OffScreen:size=10x10", true, true },
             Case { "offscreen", true, true },
         }) {
        ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", chosen);
        // Plugin folders and display servers set up on the machine running the tests must not sway
        // the result.
        environment.set("QT_QPA_PLATFORM_PLUGIN_PATH", nullptr);
        environment.set("QT_PLUGIN_PATH", nullptr);
        environment.set("DISPLAY", nullptr);
        environment.set("WAYLAND_DISPLAY", nullptr);
        WindowPlatform const platform = find_window_platform(forced);
        EXPECT_EQ(platform.reachable, reachable) << chosen << (forced ? " forced" : "");
        if (!reachable) {
            // Told even when the window was not asked for: the setting is wrong.
            EXPECT_TRUE(platform.misconfigured) << chosen;
            // The message has to quote the setting as it was given, options and list included.
            EXPECT_NE(platform.problem.find(std::string("QT_QPA_PLATFORM=") + chosen), std::string::npos)
                << platform.problem;
        }
    }
}

TEST(WindowPlatform, PluginFoldersFromTheEnvironmentCount)
{
    std::filesystem::path const folder
        = std::filesystem::path(testing::TempDir()) / "window_platform_plugins";
    std::filesystem::create_directories(folder / "platforms");
    // An empty file cannot be loaded as a plugin, so it has to be found by its file name alone.
    std::ofstream(folder / "platforms" / "libqelsewhere.so") << "";

    // The first variable names the folder holding the plugins itself, the second a list of folders
    // with a "platforms" folder inside. The list starts with a folder that does not exist, which
    // must be passed over.
    for (bool const via_plugin_path : { false, true }) {
        ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", "elsewhere");
        environment.set(
            "QT_QPA_PLATFORM_PLUGIN_PATH", via_plugin_path ? nullptr : (folder / "platforms").c_str());
        environment.set(
            "QT_PLUGIN_PATH", via_plugin_path ? ("/nonexistent:" + folder.string()).c_str() : nullptr);
        EXPECT_TRUE(find_window_platform(true).reachable) << via_plugin_path;
    }
    std::filesystem::remove_all(folder);
}

TEST(WindowPlatform, APluginIsFoundByItsKeyNotOnlyByItsFileName)
{
    std::filesystem::path const installed
        = std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms"
        / "libqoffscreen.so";
    // Needs Qt's offscreen plugin as a shared library; without it the test stops before creating
    // anything.
    ASSERT_TRUE(std::filesystem::exists(installed));
    std::filesystem::path const folder = std::filesystem::path(testing::TempDir()) / "window_platform_keys";
    std::filesystem::create_directories(folder);
    // Overwrites, so that a copy left by an interrupted run does not make this throw.
    std::filesystem::copy_file(
        installed, folder / "libqrenamed.so", std::filesystem::copy_options::overwrite_existing);

    std::vector<std::string> const folders { folder.string() };
    // No file here is named after offscreen, so only the key inside the plugin can give it away,
    // in either case of letters. "renamed" is found by the file name, and "minimal" matches
    // neither.
    EXPECT_TRUE(platform_plugin_installed("offscreen", folders));
    EXPECT_TRUE(platform_plugin_installed("OFFSCREEN", folders));
    EXPECT_TRUE(platform_plugin_installed("renamed", folders));
    EXPECT_FALSE(platform_plugin_installed("minimal", folders));
    std::filesystem::remove_all(folder);
}
