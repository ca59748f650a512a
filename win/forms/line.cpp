#include "line.h"

#include "container.h"
#include "linepainter.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace forms {

Line::Line(Container& container, const LineDesign& design)
    : m_container(container)
    , m_x1(design.x1)
    , m_y1(design.y1)
    , m_x2(design.x2)
    , m_y2(design.y2)
    , m_borderColor(design.borderColor)
    , m_borderWidth(design.borderWidth)
    , m_visible(design.visible)
{
    placed();
    m_container.addGraphic(*this, Layer::Lines);
}

Line::~Line() { m_container.removeGraphic(*this); }

namespace {

    // Equal as stored: a value read back must be the one written, even -0.
    bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}

template <typename Value> void Line::change(Value& member, Value value)
{
    if constexpr (std::is_same_v<Value, float>) {
        if (same(member, value))
            return;
    } else if (member == value) {
        return;
    }
    // Where it was shown and where it will be: a line set end by end is
    // repainted at each step's place, which is simpler than gathering the
    // steps and costs about as much.
    m_container.damageLines(covered());
    member = value;
    placed();
    m_container.damageLines(covered());
}

void Line::setX1(float value) { change(m_x1, value); }
void Line::setY1(float value) { change(m_y1, value); }
void Line::setX2(float value) { change(m_x2, value); }
void Line::setY2(float value) { change(m_y2, value); }
void Line::setEnds(float x1, float y1, float x2, float y2)
{
    if (same(m_x1, x1) && same(m_y1, y1) && same(m_x2, x2) && same(m_y2, y2))
        return;
    // One rectangle over where it was and where it is: a line turned by a
    // step costs little more than the two places.
    const QRegion was = m_covered;
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    placed();
    if (m_visible)
        m_container.damageLines(m_pieces ? was | m_covered : QRegion(was.boundingRect() | m_area));
}

void Line::setBorderColor(BgrColor colour) { change(m_borderColor, colour); }
void Line::setBorderWidth(int pixels) { change(m_borderWidth, pixels); }
void Line::setVisible(bool visible) { change(m_visible, visible); }

namespace {

    // Sixty places of a second hand, and a few more.
    constexpr std::size_t kept = 128;

}

Line::Ends Line::ends() const
{
    return Ends { std::bit_cast<std::uint32_t>(m_x1), std::bit_cast<std::uint32_t>(m_y1),
        std::bit_cast<std::uint32_t>(m_x2), std::bit_cast<std::uint32_t>(m_y2), m_borderWidth };
}

const QPainterPath& Line::outline() const
{
    const Ends ends = this->ends();
    auto found = m_outlines.find(ends);
    if (found == m_outlines.end()) {
        if (m_outlines.size() >= kept)
            m_outlines.clear();
        found = m_outlines.emplace(ends, strokeOf(*this)).first;
    }
    return found->second;
}

void Line::placed()
{
    m_area = boundsOf(*this).toAlignedRect();
    // Aslant, its bounding box is mostly background. At a device pixel
    // ratio above 1 that background costs more to copy and send than the
    // rectangles along the line cost to paint; at 1 it does not.
    m_pieces = m_container.surface().devicePixelRatioF() > 1;
    m_covered = m_pieces ? coverOf(*this, 20) : QRegion(m_area);
    m_prepared = nullptr;
}

QRect Line::area() const { return m_visible ? m_area : QRect(); }

QRegion Line::covered() const { return m_visible ? m_covered : QRegion(); }

bool Line::meets(const QRect& rect) const
{
    return m_visible && m_area.intersects(rect) && m_covered.intersects(rect);
}

void Line::paint(QPainter& painter, const QRect&) const { paintLine(painter, *this); }

bool Line::paintsAsPath(const QPainter& painter) const { return strokedAsPath(painter, *this); }

bool Line::prepareWrite(const QImage& target, const QTransform& device, LineReader& reader) const
{
    m_prepared = nullptr;
    if (!m_visible || !runsFit(target, device))
        return false;
    const Placed placed { ends(), std::bit_cast<std::uint64_t>(device.m11()),
        std::bit_cast<std::uint64_t>(device.dx()), std::bit_cast<std::uint64_t>(device.dy()) };
    auto found = m_runs.find(placed);
    if (found == m_runs.end()) {
        if (!LineReader::computes(*this, device, target.size())) {
            if (m_paintedOnce.size() >= kept)
                m_paintedOnce.clear();
            if (m_paintedOnce.insert(placed).second)
                return false;
            m_paintedOnce.erase(placed);
        }
        if (m_runs.size() >= kept)
            m_runs.clear();
        found = m_runs.emplace(placed, reader.read(*this, device, target.size())).first;
    }
    if (found->second.runs.empty())
        return false;
    m_prepared = &found->second;
    return true;
}

void Line::writeInto(QImage& target, const QTransform& device, const QRect& deviceClip) const
{
    if (m_prepared)
        writeRuns(target, device, *m_prepared, toQColor(m_borderColor).rgb(), deviceClip);
}

QLineF Line::pixelLine() const
{
    const Scale scale = m_container.scale();
    return QLineF(scale.toPixels(m_x1), scale.toPixels(m_y1), scale.toPixels(m_x2), scale.toPixels(m_y2));
}

}
