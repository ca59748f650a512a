#include "linepainter.h"

#include "line.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

LineRuns LineReader::read(const Line& line, const QTransform& device)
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
    for (; run != runs.runs.end() && run->y <= clip.bottom(); ++run) {
        const int left = std::max<int>(run->left, clip.left());
        const int right = std::min<int>(run->right, clip.right() + 1);
        if (left >= right)
            continue;
        auto* row = reinterpret_cast<std::uint32_t*>(target.scanLine(run->y + whole.y()));
        std::fill(row + left + whole.x(), row + right + whole.x(), argb);
    }
}

}
