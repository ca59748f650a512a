#pragma once

#include "color.h"
#include "graphic.h"
#include "linepainter.h"

#include <QLineF>
#include <QPainterPath>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace forms {

class Container;

struct LineDesign {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // in the container's scale
    BgrColor borderColor = colors::black;
    int borderWidth = 1; // pixels
    bool visible = true;
};

// A graphical line. Its ends are single-precision reals in the container's
// scale, read back exactly as written. Its container paints it: above the
// background image and labels, under windowed controls.
class Line : public Graphic {
public:
    Line(Container& container, const LineDesign& design = {});
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    float x1() const { return m_x1; }
    float y1() const { return m_y1; }
    float x2() const { return m_x2; }
    float y2() const { return m_y2; }
    void setX1(float value);
    void setY1(float value);
    void setX2(float value);
    void setY2(float value);
    // All four ends at once: repainted once over where the line was and
    // where it is, not at each step between.
    void setEnds(float x1, float y1, float x2, float y2);

    BgrColor borderColor() const { return m_borderColor; }
    void setBorderColor(BgrColor colour);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int pixels);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // The line in the surface's pixels, for painting and tests.
    QLineF pixelLine() const;

    // A wide line's stroke outline, kept for the ends it was made for: a
    // hand that comes back to a place it stood in reuses it.
    const QPainterPath& outline() const;

    QRect area() const override;
    // The few rectangles along it that hold every pixel it paints: what is
    // repainted where it moves, much less than its bounding box when it
    // lies aslant.
    QRegion covered() const;
    bool meets(const QRect& rect) const override;
    void paint(QPainter& painter, const QRect& clip) const override;
    bool paintsAsPath(const QPainter& painter) const override;
    bool prepareWrite(const QImage& target, const QTransform& device, LineReader& reader) const override;
    void writeInto(QImage& target, const QTransform& device, const QRect& deviceClip) const override;
    Kind kind() const override { return Kind::Graphics; }

private:
    // Sets a member; a value equal to the present one changes nothing.
    template <typename Value> void change(Value& member, Value value);

    void placed();

    Container& m_container;
    QRect m_area; // where it paints while visible
    QRegion m_covered;
    bool m_pieces = false; // covered by rectangles along it, not its box
    struct Ends {
        std::uint32_t x1, y1, x2, y2;
        int width;
        bool operator==(const Ends&) const = default;
    };
    struct EndsHash {
        std::size_t operator()(const Ends& e) const
        {
            return std::hash<std::uint64_t> {}((std::uint64_t(e.x1) << 32 | e.y1) * 31
                + (std::uint64_t(e.x2) << 32 | e.y2) + static_cast<std::uint64_t>(e.width));
        }
    };
    mutable std::unordered_map<Ends, QPainterPath, EndsHash> m_outlines;
    // The pixels it covers per place and device transform (its scale and
    // offset): a hand that comes back to a place, or stays while others move
    // over it, is laid from them.
    struct Placed {
        Ends ends;
        std::uint64_t scale, offsetX, offsetY;
        bool operator==(const Placed&) const = default;
    };
    struct PlacedHash {
        std::size_t operator()(const Placed& p) const
        {
            return EndsHash {}(p.ends)
                ^ std::hash<std::uint64_t> {}(p.scale * 31 + p.offsetX * 7 + p.offsetY);
        }
    };
    mutable std::unordered_map<Placed, LineRuns, PlacedHash> m_runs;
    // A thin line's place is read back the second time it is painted there:
    // a hand that moves on every tick is painted by Qt in its first round,
    // one that stays, or comes round again, is written. A wide or scaled one
    // is filled without drawing, and written from the first time.
    mutable std::unordered_set<Placed, PlacedHash> m_paintedOnce;
    mutable const LineRuns* m_prepared = nullptr;
    Ends ends() const;
    float m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    BgrColor m_borderColor = colors::black;
    int m_borderWidth = 1;
    bool m_visible = true;
};

}
