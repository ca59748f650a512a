#pragma once

#include <QColor>

#include <cstdint>

namespace forms {

// A colour as the forms store it: &H00BBGGRR&, blue in the high byte.
using BgrColor = std::uint32_t;

constexpr BgrColor rgb(int red, int green, int blue)
{
    return static_cast<BgrColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

inline QColor toQColor(BgrColor bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
        static_cast<int>((bgr >> 16) & 0xFF));
}

inline BgrColor fromQColor(const QColor& colour) { return rgb(colour.red(), colour.green(), colour.blue()); }

namespace colors {
    inline constexpr BgrColor black = 0x000000;
    inline constexpr BgrColor white = 0xFFFFFF;
    // The button face colour forms and labels start with.
    inline constexpr BgrColor buttonFace = rgb(0xF0, 0xF0, 0xF0);
}

}
