/*
 * Keeps one picture and its drawing settings in a single static State that the operations share.
 * initgraph checks the driver, mode and registration, opens a display and creates the surface;
 * drawing calls then change only the surface. The display sees those changes when present_changes
 * runs, which initgraph does once and the console routines do before they poll or wait. Failures
 * are mostly left in State's result for graphresult to collect, so drawing without a picture does
 * nothing but record an error.
 */
#include "bgi.h"

#include "draw.h"
#include "fonts/fonts.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace graphics {

DriverImage const EGAVGA_driver { "EGAVGA" };
FontImage const triplex_font { "TRIP", &fonts::triplex };

namespace {

    struct Mode {
        int width, height;
    };

    // What the library keeps between calls, as the operations' semantics need.
    struct State {
        bool driver_registered = false;
        bool triplex_registered = false;
        // When empty, initgraph falls back to open_display with the settings below.
        DisplayOpener opener;
        DisplaySettings settings;
        Adapter adapter = Adapter::vga;

        std::unique_ptr<Display> display;
        std::optional<Surface> surface;
        // Why an earlier display was passed over for this one: told once
        // this one has given the screen back, where it stays to be read.
        std::string passed_over;

        // A later success in drawing or text calls does not reset this, so an error stays until
        // graphresult reads it or initgraph succeeds.
        int result = grOk;
        std::uint8_t colour = 15;
        TextStyle style;
        Justify justify;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // Mode numbers mean something only together with their driver: mode 2 is 640 by 480 for VGA
    // but gives no size for EGA.
    std::optional<Mode> mode_size(int driver, int mode)
    {
        if (driver == VGA) {
            if (mode == VGALO)
                return Mode { 640, 200 };
            if (mode == VGAMED)
                return Mode { 640, 350 };
            if (mode == VGAHI)
                return Mode { 640, 480 };
        }
        if (driver == EGA) {
            if (mode == EGALO)
                return Mode { 640, 200 };
            if (mode == EGAHI)
                return Mode { 640, 350 };
        }
        return std::nullopt;
    }

    // The surface to draw on, or null (and grNoInitGraph) before initgraph.
    Surface* drawing_surface()
    {
        auto& s = state();
        if (!s.surface) {
            s.result = grNoInitGraph;
            return nullptr;
        }
        return &*s.surface;
    }

    // Run for each new picture, so colour, text style and justification do not carry over from the
    // last one. Registrations and display settings do.
    void reset_drawing_state()
    {
        auto& s = state();
        s.colour = static_cast<std::uint8_t>(getmaxcolor());
        s.style = TextStyle {};
        s.justify = Justify {};
    }

}

int registerbgidriver(DriverImage const& image)
{
    // Images are recognised by address, not by name, so a copy of EGAVGA_driver is refused. The
    // error is only returned; graphresult does not see it.
    if (&image != &EGAVGA_driver)
        return grInvalidDriver;
    state().driver_registered = true;
    return EGA;
}

int registerbgifont(FontImage const& image)
{
    if (&image != &triplex_font)
        return grInvalidFont;
    state().triplex_registered = true;
    return TRIPLEX_FONT;
}

void setdisplay(char const* variable, char const* name)
{
    state().settings = { variable ? variable : "", name ? name : "" };
}

void initgraph(int* driver, int* mode, char const*)
{
    auto& s = state();
    // The old picture goes before anything is checked, so a call that fails below leaves no
    // picture open.
    if (s.surface)
        closegraph();

    // Reports a failure both ways: through graphresult and in the caller's *driver. A caller that
    // retries must set *driver again, as it now holds a negative number.
    auto fail = [&](int result) {
        s.result = result;
        *driver = result;
    };

    // Detection overwrites both arguments, so the caller learns the driver and mode chosen; the
    // checks below then treat them like an explicit request.
    if (*driver == DETECT) {
        bool const vga = s.adapter == Adapter::vga;
        *driver = vga ? VGA : EGA;
        *mode = vga ? VGAHI : EGAHI;
    }
    if (*driver != VGA && *driver != EGA)
        return fail(grInvalidDriver);
    auto const size = mode_size(*driver, *mode);
    if (!size)
        return fail(grInvalidMode);
    if (!s.driver_registered)
        return fail(grFileNotFound); // driver files are never read

    auto choice = s.opener ? s.opener(size->width, size->height)
                           : open_display(s.settings, size->width, size->height);
    // On failure the problem is printed at once. On success it is stored until closegraph, since
    // the display may be occupying the terminal.
    if (!choice.value) {
        if (!choice.problem.empty())
            std::fprintf(stderr, "%s\n", choice.problem.c_str());
        return fail(grNotDetected);
    }

    s.display = std::move(choice.value);
    s.passed_over = std::move(choice.problem);
    s.surface.emplace(size->width, size->height);
    reset_drawing_state();
    s.result = grOk;
    present_changes();
}

void closegraph()
{
    auto& s = state();
    // The display goes first: it may still look at the surface while it
    // restores the screen.
    s.display.reset();
    s.surface.reset();
    // The exchange empties the text, so a repeated closegraph does not print it again.
    if (!s.passed_over.empty())
        std::fprintf(stderr, "%s\n", std::exchange(s.passed_over, {}).c_str());
}

int graphresult()
{
    auto& s = state();
    // Reading clears the result: after a line drawn with no picture, the first call gives -1 and
    // the next 0. Callers that need the value twice must save it.
    return std::exchange(s.result, grOk);
}

char const* grapherrormsg(int result)
{
    switch (result) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "Graphics not initialized (use initgraph)";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Device driver file not found";
    case grInvalidDriver:
        return "Invalid device driver file";
    case grNoLoadMem:
        return "Not enough memory to load driver";
    case grNoScanMem:
        return "Out of memory in scan fill";
    case grNoFloodMem:
        return "Out of memory in flood fill";
    case grFontNotFound:
        return "Font file not found";
    case grNoFontMem:
        return "Not enough memory to load font";
    case grInvalidMode:
        return "Invalid graphics mode for selected driver";
    case grError:
        return "Graphics error";
    case grIOerror:
        return "Graphics I/O error";
    case grInvalidFont:
        return "Invalid font file";
    case grInvalidFontNum:
        return "Invalid font number";
    case grInvalidVersion:
        return "Invalid file version number";
    default:
        return "Unknown graphics error";
    }
}

int getmaxx()
{
    auto const& s = state();
    // The largest coordinate, not the width: 639 for a 640-pixel surface. Without a picture it is
    // 0, and no error is recorded.
    return s.surface ? s.surface->width() - 1 : 0;
}

int getmaxy()
{
    auto const& s = state();
    return s.surface ? s.surface->height() - 1 : 0;
}

int getmaxcolor() { return 15; }

int getcolor() { return state().colour; }

// Keeps the low four bits, so 17 selects colour 1 and the value always fits the palette.
void setcolor(int colour) { state().colour = static_cast<std::uint8_t>(colour & 0x0F); }

void line(int x1, int y1, int x2, int y2)
{
    if (auto* surface = drawing_surface())
        draw_line(*surface, x1, y1, x2, y2, state().colour);
}

void rectangle(int left, int top, int right, int bottom)
{
    if (auto* surface = drawing_surface())
        draw_rectangle(*surface, left, top, right, bottom, state().colour);
}

void circle(int x, int y, int radius)
{
    if (auto* surface = drawing_surface())
        draw_circle(*surface, x, y, radius, state().colour);
}

void settextstyle(int font, int direction, int size)
{
    auto& s = state();
    // Both font checks come before any assignment, so a refused call leaves direction and size
    // unchanged too.
    if (font == TRIPLEX_FONT && !s.triplex_registered) {
        s.result = grFontNotFound; // font files are never read; the font stays as it was
        return;
    }
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT) {
        s.result = grInvalidFontNum;
        return;
    }
    s.style.face = font == TRIPLEX_FONT ? Face::stroked : Face::bitmap;
    s.style.direction = direction == VERT_DIR ? Direction::vertical : Direction::horizontal;
    s.style.size = std::clamp(size, 1, 10); // 0 asks for the normal size
}

void settextjustify(int horizontal, int vertical)
{
    auto& s = state();
    // Both values are checked before either is stored, so one bad argument changes neither. The
    // casts below rely on Horizontal and Vertical being numbered like the BGI constants.
    if (horizontal < LEFT_TEXT || horizontal > RIGHT_TEXT || vertical < BOTTOM_TEXT || vertical > TOP_TEXT) {
        s.result = grError;
        return;
    }
    s.justify.horizontal = static_cast<Horizontal>(horizontal);
    s.justify.vertical = static_cast<Vertical>(vertical);
}

void outtextxy(int x, int y, char const* text)
{
    if (!text)
        return;
    if (auto* surface = drawing_surface()) {
        auto const& s = state();
        draw_text(*surface, x, y, text, s.style, s.justify, s.colour);
    }
}

// Measures with the current style and needs no open picture; null text counts as zero wide.
int textwidth(char const* text) { return text ? text_width(state().style, text) : 0; }

int textheight(char const*) { return text_height(state().style); }

// Takes effect at the next initgraph; a display already open stays in use.
void use_display_opener(DisplayOpener opener, Adapter adapter)
{
    auto& s = state();
    s.opener = std::move(opener);
    s.adapter = adapter;
}

Display* active_display() { return state().display.get(); }

Surface const* active_surface()
{
    auto const& s = state();
    // Points into the shared state, so it must not be kept past closegraph or another initgraph.
    return s.surface ? &*s.surface : nullptr;
}

void present_changes()
{
    auto& s = state();
    // With no damage the display is not called, which keeps a loop polling kbhit from sending the
    // same picture again.
    if (s.display && s.surface && !s.surface->damage().empty())
        present(*s.display, *s.surface);
}

}
