#pragma once

class QLineEdit;
class QWidget;

namespace forms {

class Container;

// What assistive technology (a screen reader, over AT-SPI) is told of the
// forms: each container's surface lists its graphical controls as children
// of their own (a label by its caption, a line or shape as a graphic), and a
// text box that cannot be typed into is read-only, not editable. The Runtime
// installs it.
void installAccessibility();

// Layer use: marks a widget as a container's surface, or as a text box.
void markSurface(QWidget& surface, Container& container);
void markTextBox(QLineEdit& box);

}
