#pragma once

namespace forms {

// The application's style stays the one Qt chose (-style, QT_STYLE_OVERRIDE,
// the platform theme's), wrapped so that a menu bar's overflow button gets
// its icon when the icon is first used, not when the menu bar is made. That
// icon is the first image the program would read, and the first image read
// loads and asks every image-format plugin (and their libraries); a menu bar
// that never overflows never needs it. The Runtime installs it, before any
// widget is made.
void installStyle();

}
