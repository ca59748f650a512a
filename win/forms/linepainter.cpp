#include "linepainter.h"

#include "line.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace forms {

namespace {

    // Round ends, like the platform's wide pens; one of the window's pixels
    // wide at the least, however many device pixels that is.
    QPen penOf(const Line& line)
    {
        QPen pen(toQColor(line.borderColor()));
        pen.setWidth(std::max(1, line.borderWidth()));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    void draw(QPainter& painter, const Line& line, bool asPath)
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A pen wider than a device pixel is stroked as a path: the outline of
        // that stroke, filled, gives the same pixels without building it again.
        if (asPath) {
            painter.fillPath(line.outline(), toQColor(line.borderColor()));
            return;
        }
        painter.setPen(penOf(line));
        painter.drawLine(line.pixelLine());
    }

    QPoint wholeOffset(const QTransform& device)
    {
        return QPoint(static_cast<int>(std::floor(device.dx())), static_cast<int>(std::floor(device.dy())));
    }

}

void paintLine(QPainter& painter, const Line& line)
{
    if (line.visible())
        draw(painter, line, strokedAsPath(painter, line));
}

bool strokedAsPath(const QPainter& painter, const Line& line)
{
    return line.borderWidth() > 1 || painter.deviceTransform().isScaling();
}

QPainterPath strokeOf(const Line& line)
{
    const QLineF l = line.pixelLine();
    QPainterPath path(l.p1());
    path.lineTo(l.p2());
    QPainterPath outline = QPainterPathStroker(penOf(line)).createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QRectF boundsOf(const Line& line)
{
    const QLineF l = line.pixelLine();
    const double margin = std::max(1, line.borderWidth()) / 2.0 + 2.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

LineReader::LineReader() = default;
LineReader::~LineReader() = default;

bool LineReader::computes(const Line& line, const QTransform& device, QSize target)
{
    if (line.borderWidth() > 1 || device.isScaling())
        return true;
    // Qt shortens a thin line to the image (and a pixel more) first, which
    // can move its pixels: only one well inside is stepped along here.
    const QLineF ends = device.map(line.pixelLine());
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(target)).adjusted(2, 2, -2, -2);
    return ends.p1() != ends.p2() && inside.contains(ends.p1()) && inside.contains(ends.p2());
}

LineRuns LineReader::read(const Line& line, const QTransform& device, QSize target)
{
    if (!computes(line, device, target))
        return readDrawn(line, device);
    if (line.borderWidth() > 1 || device.isScaling()) {
        std::array<QPainterPath::Element, 15> outline;
        if (!roundStroke(line.pixelLine(), std::max(1, line.borderWidth()), outline))
            return {};
        return fill(outline, Qt::WindingFill, device);
    }
    return thin(line.pixelLine(), device);
}

LineRuns LineReader::thin(QLineF line, const QTransform& device)
{
    LineRuns found;
    // Qt draws a point where the ends are (nearly) one.
    if (line.p1() == line.p2() || device.type() > QTransform::TxTranslate)
        return found;
    const QPointF from = device.map(line.p1());
    const QPointF to = device.map(line.p2());
    for (const QPointF& end : { from, to }) {
        if (!(std::abs(end.x()) < 16000) || !(std::abs(end.y()) < 16000))
            return found;
    }
    // Ends to 1/64 pixel, cut towards nought; steps in 1/65536.
    const auto fixed = [](double at) { return static_cast<int>(at * 64.); };
    const auto divide = [](int a, int b) {
        return std::abs(a) > 0x7fff ? static_cast<int>(static_cast<std::int64_t>(a) * (1 << 16) / b)
                                    : a * (1 << 16) / b;
    };
    int x1 = fixed(from.x()), y1 = fixed(from.y());
    int x2 = fixed(to.x()), y2 = fixed(to.y());
    const QPoint whole = wholeOffset(device);
    // A pixel a step along the longer axis, taken at the middle of the step
    // where the line climbs and at its start where it falls; the ends reach
    // half a pixel further, for the round caps.
    const auto add = [&found, whole](int x, int y) {
        const auto row = static_cast<std::int16_t>(y - whole.y());
        const auto column = static_cast<std::int16_t>(x - whole.x());
        if (!found.runs.empty() && found.runs.back().y == row && found.runs.back().right == column)
            ++found.runs.back().right;
        else
            found.runs.push_back({ row, column, static_cast<std::int16_t>(column + 1) });
    };
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int step = divide(x2 - x1, y2 - y1);
        int x = x1 * (1 << 10) - (step >> 1);
        y1 -= 32;
        y2 += 32;
        int y = (y1 + 32) >> 6;
        const int last = (y2 + 32) >> 6;
        if (y == last)
            return found;
        found.runs.reserve(static_cast<std::size_t>(last - y));
        x += ((y * (1 << 6)) + (step > 0 ? 32 : 0) - y1) * step >> 6;
        // A pixel a row: a run each.
        for (; y < last; ++y, x += step) {
            const auto column = static_cast<std::int16_t>((x >> 16) - whole.x());
            found.runs.push_back(
                { static_cast<std::int16_t>(y - whole.y()), column, static_cast<std::int16_t>(column + 1) });
        }
        return found;
    }
    if (x1 == x2)
        return found;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int step = divide(y2 - y1, x2 - x1);
    int y = y1 * (1 << 10) - (step >> 1);
    x1 -= 32;
    x2 += 32;
    int x = (x1 + 32) >> 6;
    const int last = (x2 + 32) >> 6;
    if (x == last)
        return found;
    // A run a row at the most.
    found.runs.reserve(static_cast<std::size_t>(std::abs((y2 - y1) >> 6) + 2));
    y += ((x * (1 << 6)) + (step > 0 ? 32 : 0) - x1) * step >> 6;
    for (; x < last; ++x, y += step)
        add(x, y >> 16);
    // Rising to the right: the rows were met from the bottom up.
    if (step < 0)
        std::reverse(found.runs.begin(), found.runs.end());
    return found;
}

namespace {

    // A cubic curve's ends and control points.
    struct Cubic {
        double x1, y1, x2, y2, x3, y3, x4, y4;
    };

    // Halves it at its middle, the first half into `first`; `second` may be
    // the curve itself.
    void halve(const Cubic& curve, Cubic& first, Cubic& second)
    {
        const Cubic c = curve;
        const double midX = (c.x2 + c.x3) * .5;
        const double midY = (c.y2 + c.y3) * .5;
        first.x1 = c.x1;
        first.y1 = c.y1;
        first.x2 = (c.x1 + c.x2) * .5;
        first.y2 = (c.y1 + c.y2) * .5;
        second.x4 = c.x4;
        second.y4 = c.y4;
        second.x3 = (c.x3 + c.x4) * .5;
        second.y3 = (c.y3 + c.y4) * .5;
        first.x3 = (first.x2 + midX) * .5;
        first.y3 = (first.y2 + midY) * .5;
        second.x2 = (second.x3 + midX) * .5;
        second.y2 = (second.y3 + midY) * .5;
        first.x4 = second.x1 = (first.x3 + second.x2) * .5;
        first.y4 = second.y1 = (first.y3 + second.y2) * .5;
    }

    // Qt's flattening: halved, the first half first, until its control
    // points lie near enough the chord (or nine times), each piece's end
    // added to `points`.
    void flatten(const Cubic& curve, std::vector<QPointF>& points, double threshold)
    {
        Cubic stack[10];
        int levels[10];
        stack[0] = curve;
        levels[0] = 9;
        int top = 0;
        while (top >= 0) {
            Cubic& c = stack[top];
            const double dy = c.y4 - c.y1;
            const double dx = c.x4 - c.x1;
            double length = std::abs(dx) + std::abs(dy);
            double off;
            if (length > 1.) {
                off = std::abs(dx * (c.y1 - c.y2) - dy * (c.x1 - c.x2))
                    + std::abs(dx * (c.y1 - c.y3) - dy * (c.x1 - c.x3));
            } else {
                off = std::abs(c.x1 - c.x2) + std::abs(c.y1 - c.y2) + std::abs(c.x1 - c.x3)
                    + std::abs(c.y1 - c.y3);
                length = 1.;
            }
            if (off < threshold * length || levels[top] == 0) {
                points.emplace_back(c.x4, c.y4);
                --top;
            } else {
                halve(c, stack[top + 1], c);
                levels[top + 1] = --levels[top];
                ++top;
            }
        }
    }

}

namespace {

    // The ends of a round cap at `focal`, after `previous` (the side just
    // stroked, ending beside it) and before `next` (the side to come): two
    // quarter circles of cubic curves, each number as Qt's stroker makes it,
    // so that its flattening and rounding are Qt's too.
    void roundCap(std::array<QPainterPath::Element, 15>& outline, int& at, QPointF focal,
        const QLineF& previous, const QLineF& next, double offset)
    {
        constexpr double kappa = 0.5522847498; // Qt's handle length of a quarter circle
        const auto curve = [&](QPointF c1, QPointF c2, QPointF end) {
            outline[at++] = { c1.x(), c1.y(), QPainterPath::CurveToElement };
            outline[at++] = { c2.x(), c2.y(), QPainterPath::CurveToDataElement };
            outline[at++] = { end.x(), end.y(), QPainterPath::CurveToDataElement };
        };
        QLineF l1 = previous;
        l1.translate(l1.dx(), l1.dy());
        l1.setLength(kappa * offset);
        QLineF l2(focal.x(), focal.y(), previous.x2(), previous.y2());
        l2.translate(-l2.dy(), l2.dx());
        l2.setLength(kappa * offset);
        curve(l1.p2(), l2.p2(), l2.p1());
        l2 = QLineF(l2.x1(), l2.y1(), l2.x1() - l2.dx(), l2.y1() - l2.dy());
        l1.translate(next.x1() - l1.x1(), next.y1() - l1.y1());
        curve(l2.p2(), l1.p2(), l1.p1());
    }

}

bool LineReader::roundStroke(QLineF line, double width, std::array<QPainterPath::Element, 15>& outline)
{
    // A line of no length has no sides: Qt's stroke of it is empty.
    if (line.p1() == line.p2())
        return false;
    const double offset = width / 2;
    const auto side = [offset](QPointF from, QPointF to) {
        QLineF side(from, to);
        QLineF normal = side.normalVector();
        normal.setLength(offset);
        side.translate(normal.dx(), normal.dy());
        return side;
    };
    // Along one side, round the far end, back along the other, round the
    // near end; each cap starts from the two points last laid.
    const QLineF forth = side(line.p1(), line.p2());
    const QLineF back = side(line.p2(), line.p1());
    int at = 0;
    outline[at++] = { forth.x1(), forth.y1(), QPainterPath::MoveToElement };
    outline[at++] = { forth.x2(), forth.y2(), QPainterPath::LineToElement };
    roundCap(outline, at, line.p2(), forth, back, offset);
    outline[at++] = { back.x2(), back.y2(), QPainterPath::LineToElement };
    const QLineF returned(outline[at - 2].x, outline[at - 2].y, outline[at - 1].x, outline[at - 1].y);
    roundCap(outline, at, line.p1(), returned, forth, offset);
    return true;
}

LineRuns LineReader::fill(const QPainterPath& path, const QTransform& device)
{
    std::vector<QPainterPath::Element> elements(static_cast<std::size_t>(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i)
        elements[static_cast<std::size_t>(i)] = path.elementAt(i);
    return fill(elements, path.fillRule(), device);
}

LineRuns LineReader::fill(
    std::span<const QPainterPath::Element> path, Qt::FillRule rule, const QTransform& device)
{
    LineRuns found;
    if (path.size() < 2 || device.type() > QTransform::TxScale)
        return found;
    // Curves are flattened before the transform, finer as it enlarges.
    const double scale = std::sqrt(std::abs(device.determinant()));
    const double threshold = scale == 0 ? 0.25 : 0.25 / scale;
    m_flat.clear();
    m_edges.clear();
    QPointF start;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const QPainterPath::Element& e = path[i];
        if (e.isCurveTo() && i + 2 < path.size() && !m_flat.empty()) {
            const QPainterPath::Element& c2 = path[i + 1];
            const QPainterPath::Element& end = path[i + 2];
            const QPointF from = m_flat.back();
            flatten({ from.x(), from.y(), e.x, e.y, c2.x, c2.y, end.x, end.y }, m_flat, threshold);
            i += 2;
        } else {
            // One outline of one line: a second figure would need closing
            // first, and strokes of a single segment have none.
            if (e.isMoveTo() && !m_flat.empty())
                return found;
            if (e.isMoveTo())
                start = QPointF(e.x, e.y);
            m_flat.emplace_back(e.x, e.y);
        }
    }
    if (m_flat.back() != start)
        m_flat.push_back(start);
    // The points in device pixels, to 1/64: the rounding decides which
    // centres lie inside, so it is Qt's.
    const QPoint whole = wholeOffset(device);
    const auto fixed = [](double at) { return qRound(at * 64); };
    Point previous {};
    int topRow = std::numeric_limits<int>::max();
    int bottomRow = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < m_flat.size(); ++i) {
        // As QTransform maps a point through a scale and an offset.
        const QPointF mapped(
            device.m11() * m_flat[i].x() + device.dx(), device.m22() * m_flat[i].y() + device.dy());
        if (!(std::abs(mapped.x()) < 16000) || !(std::abs(mapped.y()) < 16000))
            return found;
        const Point point { fixed(mapped.x()), fixed(mapped.y()) };
        if (i > 0) {
            // An edge takes the rows whose centres lie in [top, bottom].
            Point a = previous, b = point;
            int winding = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                winding = -1;
            }
            const int top = (a.y + 32) >> 6;
            const int bottom = (b.y - 32) >> 6;
            if (top <= bottom) {
                // Where it crosses the top row's centre, half a pixel right,
                // so a crossing's whole pixels are the first pixel inside.
                const std::int64_t x = 32768 + (std::int64_t(a.x) << 10);
                Edge edge { top, bottom, x, 0, winding };
                if (b.x != a.x) {
                    const double slope = (b.x - a.x) / double(b.y - a.y);
                    edge.slope = static_cast<int>(slope * 65536.);
                    edge.x = x
                        + ((edge.slope * ((std::int64_t(top) << 16) + 32768 - (std::int64_t(a.y) << 10)))
                            >> 16);
                }
                m_edges.push_back(edge);
                topRow = std::min(topRow, top);
                bottomRow = std::max(bottomRow, bottom);
            }
        }
        previous = point;
    }
    if (m_edges.empty() || bottomRow - whole.y() > 32767 || topRow - whole.y() < -32768)
        return found;
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    // Row by row, the edges that cross it sorted by where; a pixel is inside
    // where the windings to its left do not sum to nought (or, by the
    // odd-even rule, sum to an odd number).
    const bool oddEven = rule == Qt::OddEvenFill;
    // A convex outline has a run a row.
    found.runs.reserve(static_cast<std::size_t>(bottomRow - topRow + 1));
    m_crossings.resize(m_edges.size());
    m_active.clear();
    std::size_t next = 0;
    for (int y = topRow; y <= bottomRow; ++y) {
        while (next < m_edges.size() && m_edges[next].top == y)
            m_active.push_back(m_edges[next++]);
        // Their order among equal places does not matter: a run between
        // them is empty, and the winding past them is their sum.
        std::size_t count = 0;
        for (std::size_t i = 0; i < m_active.size();) {
            Edge& e = m_active[i];
            if (e.bottom < y) {
                e = m_active.back();
                m_active.pop_back();
                continue;
            }
            // Stepped row by row: the same sum as the top's place and as
            // many slopes.
            const Crossing c { static_cast<int>(e.x >> 16), e.winding };
            e.x += e.slope;
            std::size_t at = count++;
            for (; at > 0 && m_crossings[at - 1].x > c.x; --at)
                m_crossings[at] = m_crossings[at - 1];
            m_crossings[at] = c;
            ++i;
        }
        int winding = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            winding += m_crossings[i].winding;
            const int left = m_crossings[i].x - whole.x();
            const int right = m_crossings[i + 1].x - whole.x();
            if ((oddEven ? winding & 1 : winding) == 0 || right <= left)
                continue;
            if (left < -32768 || right > 32767)
                return LineRuns();
            const auto row = static_cast<std::int16_t>(y - whole.y());
            if (!found.runs.empty() && found.runs.back().y == row && found.runs.back().right == left)
                found.runs.back().right = static_cast<std::int16_t>(right);
            else
                found.runs.push_back(
                    { row, static_cast<std::int16_t>(left), static_cast<std::int16_t>(right) });
        }
    }
    return found;
}

LineRuns LineReader::readDrawn(const Line& line, const QTransform& device)
{
    LineRuns found;
    const QPoint whole = wholeOffset(device);
    const QTransform within(
        device.m11(), 0, 0, device.m22(), device.dx() - whole.x(), device.dy() - whole.y());
    const QRect bounds = within.mapRect(boundsOf(line)).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (bounds.isEmpty() || bounds.width() > 32767 || bounds.height() > 32767
        || std::abs(bounds.left()) > 16000 || std::abs(bounds.top()) > 16000
        || std::abs(bounds.right()) > 16000 || std::abs(bounds.bottom()) > 16000)
        return found;
    // Drawn by Qt on a blank image, through the same transform moved by
    // whole pixels (which moves every pixel it draws by as much).
    if (m_scratch.width() < bounds.width() || m_scratch.height() < bounds.height()) {
        m_painter.reset();
        m_scratch = QImage(bounds.size().expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
        m_painter = std::make_unique<QPainter>(&m_scratch);
    }
    const int width = bounds.width();
    uchar* const bits = m_scratch.bits();
    const qsizetype stride = m_scratch.bytesPerLine();
    for (int y = 0; y < bounds.height(); ++y)
        std::memset(bits + y * stride, 0, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    const QTransform onScratch = within * QTransform::fromTranslate(-bounds.left(), -bounds.top());
    m_painter->setTransform(onScratch);
    draw(*m_painter, line, line.borderWidth() > 1 || within.isScaling());
    // Read back near the line only: every pixel of its stroke lies within
    // half its width of the line, and a rounded pixel within two more.
    const QLineF ends = onScratch.map(line.pixelLine());
    const double reach = std::max(1, line.borderWidth()) * within.m11() / 2 + 2;
    const double dy = ends.dy();
    for (int y = 0; y < bounds.height(); ++y) {
        const double centre = y + 0.5;
        double from = 0, to = 1;
        if (std::abs(dy) > 1e-9) {
            from = (centre - reach - ends.y1()) / dy;
            to = (centre + reach - ends.y1()) / dy;
            if (from > to)
                std::swap(from, to);
            if (from > 1 || to < 0)
                continue;
            from = std::max(from, 0.0);
            to = std::min(to, 1.0);
        } else if (std::abs(centre - ends.y1()) > reach) {
            continue;
        }
        const double xa = ends.x1() + from * ends.dx();
        const double xb = ends.x1() + to * ends.dx();
        int x = std::clamp(static_cast<int>(std::floor(std::min(xa, xb) - reach)), 0, width);
        const int end = std::clamp(static_cast<int>(std::ceil(std::max(xa, xb) + reach)) + 1, 0, width);
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + y * stride);
        while (x < end) {
            while (x < end && row[x] == 0)
                ++x;
            if (x == end)
                break;
            const int left = x;
            while (x < width && row[x] != 0)
                ++x;
            found.runs.push_back({ static_cast<std::int16_t>(y + bounds.top()),
                static_cast<std::int16_t>(left + bounds.left()),
                static_cast<std::int16_t>(x + bounds.left()) });
        }
    }
    return found;
}

QRegion coverOf(const Line& line, double piece)
{
    const QLineF l = line.pixelLine();
    const double margin = std::max(1, line.borderWidth()) / 2.0 + 2.0;
    const double across = std::min(std::abs(l.dx()), std::abs(l.dy()));
    const int pieces = std::clamp(static_cast<int>(std::ceil(across / piece)), 1, 64);
    QRegion covered;
    for (int i = 0; i < pieces; ++i) {
        const QPointF from = l.pointAt(static_cast<double>(i) / pieces);
        const QPointF to = l.pointAt(static_cast<double>(i + 1) / pieces);
        covered += QRectF(from, to).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect();
    }
    return covered;
}

QRect deviceClipOf(const QTransform& device, const QRect& rect)
{
    const auto x = [&](int at) { return qRound(at * device.m11() + device.dx()); };
    const auto y = [&](int at) { return qRound(at * device.m22() + device.dy()); };
    return QRect(
        QPoint(x(rect.left()), y(rect.top())), QPoint(x(rect.right() + 1) - 1, y(rect.bottom() + 1) - 1));
}

bool runsFit(const QImage& target, const QTransform& device)
{
    const QImage::Format format = target.format();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
        && device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
}

void writeRuns(QImage& target, const QTransform& device, const LineRuns& runs, std::uint32_t argb,
    const QRect& deviceClip)
{
    const QPoint whole = wholeOffset(device);
    const QRect clip = deviceClip.translated(-whole) & target.rect().translated(-whole);
    if (clip.isEmpty())
        return;
    // The first run at or below the clip's top.
    auto run = std::lower_bound(runs.runs.begin(), runs.runs.end(), clip.top(),
        [](const LineRuns::Run& r, int top) { return r.y < top; });
    // The rows found from the first, without asking the image for each.
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (; run != runs.runs.end() && run->y <= clip.bottom(); ++run) {
        const int left = std::max<int>(run->left, clip.left());
        const int right = std::min<int>(run->right, clip.right() + 1);
        if (left >= right)
            continue;
        auto* row = reinterpret_cast<std::uint32_t*>(bits + (run->y + whole.y()) * stride);
        std::fill(row + left + whole.x(), row + right + whole.x(), argb);
    }
}

}
