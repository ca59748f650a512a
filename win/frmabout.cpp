#include "frmabout.h"

#include "frmclock_design.h"

namespace {

forms::FormDesign design()
{
    forms::FormDesign d;
    d.caption = "About";
    d.clientWidth = 4590;
    d.clientHeight = 4065;
    d.clientLeft = 3495;
    d.clientTop = 2835;
    d.borderStyle = forms::BorderStyle::FixedSingle;
    d.maxButton = false;
    d.minButton = false;
    d.icon = frmclockdesign::clockicon();
    return d;
}

// A display face of this window, with the installed faces that may stand in
// for it (fonts-urw-base35, fonts-dejavu-extra, fonts-liberation2); the one
// that sets the caption largest in its box is taken.
forms::Font displayface(const QString& name, double size, const QStringList& installed)
{
    forms::substituteFace({ name, installed });
    return { name, size };
}

forms::LabelDesign label(const QString& caption, forms::TwipsRect place, forms::Font font = {})
{
    forms::LabelDesign d;
    d.caption = caption;
    d.place = place;
    d.font = font;
    return d;
}

}

frmabout::frmabout(forms::Runtime& runtime)
    : Form(runtime, design())
    , Label1(*this,
          label("Clock", { 0, 0, 1575, 855 },
              displayface("Myriad Condensed", 48,
                  { "Nimbus Sans Narrow", "DejaVu Sans Condensed", "Liberation Sans" })))
    , Frame1(*this, { "Programmed by", { 0, 960, 4575, 1575 } })
    , Label3(Frame1,
          label("Orvek Talmin", { 600, 360, 3495, 615 },
              displayface("Newtron ICG Alt", 24, { "DejaVu Serif Condensed", "DejaVu Serif" })))
    , Label4(Frame1, label("E-mail", { 840, 1080, 735, 255 }))
    , Label2(Frame1, label("orvek.talmin@example.org", { 1440, 1080, 2295, 255 }))
    , Frame2(*this, { "Credits", { 0, 2640, 4575, 855 } })
    , Label5(Frame2, label("Delmo - Main logic", { 480, 240, 2775, 255 }))
    , Label6(Frame2, label("Pasko - Idea and support", { 480, 480, 1935, 255 }))
    , Command1(*this, { .caption = "Bye", .place = { 120, 3600, 4335, 375 }, .cancel = true })
{
    Command1.onClick = [this] { Command1_Click(); };
}

// Centred across the screen of the window it was opened from each time it
// is loaded; the left edge is not clamped, so on a narrow screen the window
// overhangs both sides equally.
void frmabout::Form_Load() { setLeft((screen().width() - width()) / 2); }

void frmabout::Command1_Click() { Unload(); }
