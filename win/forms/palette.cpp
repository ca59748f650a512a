/*
 * Builds a palette from a fixed table with one row per colour role, then puts the caller's back
 * colour in the Window role, which the table leaves out.
 */
#include "palette.h"

namespace forms {

QPalette designPalette(BgrColor back)
{
    struct Role {
        QPalette::ColorRole role;
        QRgb active;
        QRgb disabled; // the inactive group is the active one
    };
    // Values are 0xAARRGGBB. WindowText, for example, goes from opaque black to the grey
    // 0xffbebebe when disabled, while PlaceholderText keeps alpha 0x80, about half transparent, in
    // every group.
    static constexpr Role roles[] = {
        { QPalette::WindowText, 0xff000000, 0xffbebebe },
        { QPalette::Button, 0xffefefef, 0xffefefef },
        { QPalette::Light, 0xffffffff, 0xffffffff },
        { QPalette::Midlight, 0xffcacaca, 0xffcacaca },
        { QPalette::Dark, 0xff9f9f9f, 0xffbebebe },
        { QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8 },
        { QPalette::Text, 0xff000000, 0xffbebebe },
        { QPalette::BrightText, 0xffffffff, 0xffffffff },
        { QPalette::ButtonText, 0xff000000, 0xffbebebe },
        { QPalette::Base, 0xffffffff, 0xffefefef },
        { QPalette::Shadow, 0xff767676, 0xffb1b1b1 },
        { QPalette::Highlight, 0xff308cc6, 0xff919191 },
        { QPalette::HighlightedText, 0xffffffff, 0xffffffff },
        { QPalette::Link, 0xff0000ff, 0xff0000ff },
        { QPalette::LinkVisited, 0xffff00ff, 0xffff00ff },
        { QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7 },
        { QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc },
        { QPalette::ToolTipText, 0xff000000, 0xff000000 },
        { QPalette::PlaceholderText, 0x80000000, 0x80000000 },
    };
    QPalette palette;
    for (const Role& r : roles) {
        // fromRgba keeps the alpha byte; the QColor constructor taking a QRgb ignores it and would
        // make the placeholder text solid black.
        const QColor active = QColor::fromRgba(r.active);
        palette.setColor(QPalette::Active, r.role, active);
        palette.setColor(QPalette::Inactive, r.role, active);
        palette.setColor(QPalette::Disabled, r.role, QColor::fromRgba(r.disabled));
    }
    // Without a group argument setColor fills all three groups, so a disabled or inactive
    // container keeps the same background.
    palette.setColor(QPalette::Window, toQColor(back));
    return palette;
}

}
