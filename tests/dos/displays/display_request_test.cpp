/*
 * Checks how the text of a display setting becomes a request: which displays to try and in what
 * order, whether the choice is forced, which picture mode was named, and what problem to report.
 * The tests hand the variable's name and value straight to the parser, so none depends on the
 * environment. An accepted value leaves the problem empty; a rejected one leaves the order empty
 * and is quoted in the problem.
 */
#include "display_request.h"

#include <gtest/gtest.h>

using graphics::displays::DisplayKind;
using graphics::displays::parse_display_request;

TEST(DisplayRequest, UnsetOrEmptyTriesTheWindowThenTheTerminal)
{
    // The cast gives both elements one type, without which the braced list could not be deduced.
    for (char const* value : { static_cast<char const*>(nullptr), "" }) {
        auto const request = parse_display_request("PICTURE_DISPLAY", value);
        EXPECT_EQ(request.order, (std::vector { DisplayKind::window, DisplayKind::terminal }));
        EXPECT_FALSE(request.forced);
        EXPECT_TRUE(request.problem.empty());
    }
}

TEST(DisplayRequest, ANamedDisplayIsTheOnlyOneTried)
{
    struct Case {
        char const* value;
        DisplayKind kind;
    };
    for (auto const& [value, kind] :
        { Case { "window", DisplayKind::window }, Case { "terminal", DisplayKind::terminal } }) {
        auto const request = parse_display_request("PICTURE_DISPLAY", value);
        EXPECT_EQ(request.order, std::vector { kind }) << value;
        EXPECT_TRUE(request.forced);
        EXPECT_TRUE(request.problem.empty());
    }
}

TEST(DisplayRequest, TheTerminalWithItsPictureChosenByHand)
{
    using graphics::displays::PictureMode;
    struct Case {
        char const* value;
        // Empty when the value names no picture mode, which must stay distinct from naming one.
        std::optional<PictureMode> picture;
    };
    for (auto const& [value, picture] :
        { Case { "terminal", std::nullopt }, Case { "terminal:symbols", PictureMode::symbols },
            Case { "terminal:sixel", PictureMode::sixel }, Case { "terminal:kitty", PictureMode::kitty } }) {
        auto const request = parse_display_request("PICTURE_DISPLAY", value);
        EXPECT_EQ(request.order, std::vector { DisplayKind::terminal }) << value;
        EXPECT_TRUE(request.forced);
        EXPECT_EQ(request.picture, picture) << value;
        EXPECT_TRUE(request.problem.empty());
    }
}

TEST(DisplayRequest, AnyOtherValueIsNamedAndNothingIsTried)
{
    // Near misses: matching minds case and trailing blanks, a colon needs a known mode after it,
    // and "window" takes none.
    for (char const* value :
        { "Window", "tty", "window ", "memory", "terminal:", "terminal:ascii", "window:sixel" }) {
        auto const request = parse_display_request("PICTURE_DISPLAY", value);
        EXPECT_TRUE(request.order.empty()) << value;
        EXPECT_NE(request.problem.find(std::string("PICTURE_DISPLAY=\"") + value + "\""), std::string::npos)
            << request.problem;
        // "tty" and "memory" contain neither name, so there the message itself has to offer both.
        EXPECT_NE(request.problem.find("window"), std::string::npos);
        EXPECT_NE(request.problem.find("terminal"), std::string::npos);
    }
}

TEST(DisplayRequest, AValueIsNamedWithItsControlCharactersEscaped)
{
    // Printed raw, these sequences would set a terminal's title and turn its text red. ESC must
    // come out as \e and BEL as \x07.
    auto const request = parse_display_request("PICTURE_DISPLAY", "x\x1b]0;PWNED\a\x1b[31m");
    EXPECT_TRUE(request.order.empty());
    EXPECT_NE(request.problem.find("PICTURE_DISPLAY=\"x\\e]0;PWNED\\x07\\e[31m\""), std::string::npos)
        << request.problem;
    EXPECT_EQ(request.problem.find('\x1b'), std::string::npos);
    EXPECT_EQ(request.problem.find('\a'), std::string::npos);
}
