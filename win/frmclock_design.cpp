/*
 * Holds the starting look and layout of the clock window as plain data: sizes, captions, colours,
 * shortcuts and ranges. Small builders make the designs that repeat (fields, row backdrops,
 * numerals, hand lines), and the named constants below call them or spell out their values. The
 * window itself comes from a function, since its icon can only be made once the application runs.
 * These are starting values: the window's handlers later change visibility, checks, texts, window
 * size and the up-down ranges.
 */
#include "frmclock_design.h"

namespace frmclockdesign {

using forms::Alignment;
using forms::Font;
using forms::TwipsRect;

namespace {

    // The dial's fill: red 0, green 192, blue 192.
    constexpr forms::BgrColor dialfill = 0xC0C000;

    // The fonts and tips are built at program start, in the order they stand here. They must stay
    // above the controls that copy them, or those controls would read strings and fonts not yet
    // constructed.
    const Font numeralfont { QStringLiteral("MS Sans Serif"), 13.5 };
    const Font readoutfont { QStringLiteral("Times New Roman"), 45 };

    const QString fieldtip = QStringLiteral("Click here and Change value using up down button on the right");
    const QString updowntip = QStringLiteral("Click on a number and click here to change value");

    // The eight field boxes: no border, centred, two characters, locked against
    // typing but taking the focus.
    forms::TextBoxDesign field(const char* text, TwipsRect place, const char* name)
    {
        // Locked boxes still take the focus because the focus is what selects a field: its
        // GotFocus handler sets the flag and range that let the up-down write into it.
        forms::TextBoxDesign design;
        design.accessibleName = QString::fromLatin1(name);
        design.text = QString::fromLatin1(text);
        design.place = place;
        design.border = false;
        design.alignment = Alignment::Center;
        design.maxLength = 2;
        design.locked = true;
        design.toolTipText = fieldtip;
        return design;
    }

    // The disabled box behind a row whose colons show between the fields.
    forms::TextBoxDesign backdrop(TwipsRect place, const char* name)
    {
        // The fields lie over the gaps in this text. In the time row the hour box ends at 1440 and
        // the minute box starts at 1545, which leaves 105 twips for the first colon. Being
        // disabled, the box takes no focus from the fields.
        forms::TextBoxDesign design;
        design.accessibleName = QString::fromLatin1(name);
        design.text = QStringLiteral("     :      :");
        design.place = place;
        design.enabled = false;
        return design;
    }

    forms::LabelDesign numeral(double left, double top)
    {
        forms::LabelDesign design;
        design.caption = QStringLiteral("12");
        design.place = { left, top, 315, 360 };
        design.alignment = Alignment::Center;
        design.font = numeralfont;
        return design;
    }

    // No end points are given, so a line has no designed position; only its colour and width are
    // fixed here.
    forms::LineDesign line(forms::BgrColor colour, int width = 1)
    {
        forms::LineDesign design;
        design.borderColor = colour;
        design.borderWidth = width;
        return design;
    }

}

QIcon clockicon() { return forms::pictureIcon(clockiconpictures()); }

forms::FormDesign form()
{
    forms::FormDesign design;
    design.caption = QStringLiteral("Clock");
    // In twips, 567 to the centimetre, so about 9.0 by 10.3 cm, while drawing on the window uses
    // centimetres. closesettings returns to 5175 by 6495, which is 90 and 675 more than this area,
    // so change both together.
    design.clientWidth = 5085;
    design.clientHeight = 5820;
    design.clientLeft = 3360;
    design.clientTop = 1320;
    design.scaleMode = forms::ScaleMode::Centimetres;
    design.autoRedraw = true;
    design.fillStyle = forms::FillStyle::Solid;
    design.fillColor = dialfill;
    design.borderStyle = forms::BorderStyle::FixedSingle;
    design.maxButton = false;
    design.icon = clockicon();
    return design;
}

// ----- Menus: caption, shortcut, checked.
const forms::MenuDesign mnusettings { QStringLiteral("&Settings") };
const forms::MenuDesign mnustyle { QStringLiteral("Style") };
// Checked here and unchecked on Normal, to match the handlers, which keep one of the pair checked.
// mnuanl_Click reads this check to decide whether to show the hub lines.
const forms::MenuDesign mnumodal2 { QStringLiteral("Elegent"), QKeySequence(Qt::Key_F1), true };
const forms::MenuDesign mnumodal1 { QStringLiteral("Normal"), QKeySequence(Qt::Key_F2), false };
const forms::MenuDesign mnumode { QStringLiteral("Mode") };
const forms::MenuDesign mnuanl { QStringLiteral("Analog"), QKeySequence(Qt::Key_F3), true };
// closesettings reads this check to choose between the digital and the analog window height.
const forms::MenuDesign mnudig { QStringLiteral("Digital"), QKeySequence(Qt::Key_F4), false };
const forms::MenuDesign tmalm { QStringLiteral("&Alarm"), QKeySequence(Qt::Key_F5) };
const forms::MenuDesign mnuabout { QStringLiteral("&About") };

// ----- The tick: every second, running from the start.
const forms::TimerDesign Timer1 { 1000, true };

// ----- The readout and the numeral ring (placed on activation).
const forms::LabelDesign labtime {
    .caption = {},
    .place = { 0, 0, 0, 0 },
    .autoSize = true,
    .alignment = Alignment::Left,
    .font = readoutfont,
};
// Clockwise from one o'clock: index 0 is upper right, index 2 is three o'clock and index 11 is
// twelve. The mode handlers loop over 0 to 11, so the list must keep twelve entries.
const std::vector<forms::LabelDesign> labnum {
    numeral(3720, 480),
    numeral(4200, 1440),
    numeral(4320, 2640),
    numeral(3960, 3960),
    numeral(3000, 4560),
    numeral(1800, 4680),
    numeral(840, 4200),
    numeral(240, 3000),
    numeral(360, 1680),
    numeral(960, 600),
    numeral(1920, 120),
    numeral(2400, 240),
};

// ----- The hands. The tail lines keep the runtime's default colour.
const forms::LineDesign lnsec = line(0x400040);
const forms::LineDesign lnmin = line(0x000000);
const forms::LineDesign lnhr = line(0x000000);
const forms::LineDesign lnsect1 = line(forms::colors::black);
const forms::LineDesign lnsect2 = line(forms::colors::black, 4);

// ----- The settings panel.
const forms::FrameDesign frSettings { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 } };
const forms::ShapeDesign Shape1 { .place = { 600, 480, 2295, 1455 } };
const forms::LabelDesign Label1 { .caption = QStringLiteral("Time"), .place = { 720, 720, 495, 255 } };
const forms::TextBoxDesign txttime = backdrop({ 1200, 675, 1335, 285 }, "Time row");
const forms::TextBoxDesign txthrt = field("12", { 1245, 720, 195, 195 }, "Time hour");
const forms::TextBoxDesign txtmint = field("12", { 1545, 720, 195, 195 }, "Time minute");
const forms::TextBoxDesign txtsect = field("12", { 1860, 720, 195, 195 }, "Time second");
const forms::TextBoxDesign txtampmt = field("AM", { 2160, 720, 250, 195 }, "Time AM/PM");
// This range holds only until a field is selected; then it becomes 1 to 12 for the hour, 0 to 59
// for minute and second, or 1 to 2 for AM/PM. With no field selected, a step writes nothing.
const forms::UpDownDesign updntm { .place = { 2520, 675, 195, 285 },
    .min = 0,
    .max = 59,
    .value = 0,
    .toolTipText = updowntip,
    .accessibleName = QStringLiteral("Time field") };
const forms::LabelDesign Label2 { .caption = QStringLiteral("Alaram"), .place = { 680, 1320, 495, 255 } };
const forms::TextBoxDesign txtalaram = backdrop({ 1200, 1320, 1335, 285 }, "Alarm row");
const forms::TextBoxDesign txthra = field("12", { 1245, 1380, 195, 195 }, "Alarm hour");
const forms::TextBoxDesign txtmina = field("12", { 1545, 1380, 195, 195 }, "Alarm minute");
const forms::TextBoxDesign txtseca = field("12", { 1860, 1380, 195, 195 }, "Alarm second");
const forms::TextBoxDesign txtampmal = field("AM", { 2160, 1380, 250, 195 }, "Alarm AM/PM");
const forms::UpDownDesign updnal { .place = { 2520, 1320, 195, 280 },
    .min = 0,
    .max = 59,
    .value = 0,
    .toolTipText = updowntip,
    .accessibleName = QStringLiteral("Alarm field") };
const forms::OptionButtonDesign optalmon { .caption = QStringLiteral("Alaram On"),
    .place = { 600, 2040, 1095, 255 } };
const forms::OptionButtonDesign optalmoff { .caption = QStringLiteral("Alaram Off"),
    .place = { 1800, 2040, 1095, 255 } };
const forms::CommandButtonDesign cmdOK { .caption = QStringLiteral("OK"), .place = { 360, 2520, 855, 375 } };
const forms::CommandButtonDesign cmdcancel {
    .caption = QStringLiteral("Cancel"), .place = { 1320, 2520, 855, 375 }, .cancel = true
};
// tmalm_Click disables this button on opening the panel, and selecting a time field enables it
// unless a request is still waiting.
const forms::CommandButtonDesign cmdapply { .caption = QStringLiteral("Apply"),
    .place = { 2280, 2520, 855, 375 } };

}
