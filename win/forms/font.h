#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace forms {

// A control's font as a design names it. The size is in points and is turned
// into pixels at the layer's fixed 96 dots per inch.
struct Font {
    QString name = QStringLiteral("MS Sans Serif");
    double size = 8.25;
    bool bold = false;
    bool italic = false;
};

// The font of a design's face at its size; a face that is not installed
// comes as its first installed stand-in (see substituteFace), as Qt would
// substitute it.
QFont toQFont(const Font& font);

// A face that designs name, and installed faces close to it in shape that
// may stand in for it where it is missing.
struct FaceSubstitute {
    QString face;
    QStringList installed;
};

// Lets the installed faces stand in for the face; a later call for the same
// face replaces the earlier one. The layer gives stand-ins for the
// platform's standard faces ("MS Sans Serif", "Times New Roman"); a program
// adds those of the other faces its designs name.
void substituteFace(const FaceSubstitute& substitute);

// The standard faces' stand-ins. Safe to call more than once; the Runtime
// calls it.
void installFontSubstitutes();

// The font a caption is shown in inside `room` (pixels; a height of 0 leaves
// the height free). Where the designed face is installed, or the caption has
// no room given, it is toQFont's. Otherwise the stand-in and its size are
// chosen by their metrics: of the installed stand-ins, the one that sets the
// caption largest, up to the designed size, while its ink stays inside the
// room, as the designed face's did in the box it was designed in.
QFont captionFont(
    const Font& font, const QString& caption, QSizeF room, const QPaintDevice* device = nullptr);

// Whether every character of the text has a glyph in the font or in one of
// the installed fonts the platform falls back on: false where it would show
// as empty boxes or not at all.
bool canShow(const QString& text, const QFont& font);

}
