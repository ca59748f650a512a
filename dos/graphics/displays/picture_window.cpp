#include "picture_window.h"

#include "damage.h"
#include "keys.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>

namespace graphics::displays {

PictureWindow::PictureWindow(Size picture, std::deque<int>& keys)
    : m_picture(picture)
    , m_keys(keys)
    , m_store(this)
{
    setSurfaceType(QSurface::RasterSurface);
}

int PictureWindow::scale() const { return whole_scale(m_picture, { width(), height() }); }

QPoint PictureWindow::origin() const
{
    int const k = scale();
    return { std::max(0, (width() - m_picture.width * k) / 2),
        std::max(0, (height() - m_picture.height * k) / 2) };
}

void PictureWindow::show_picture(Surface const& surface, Damage const& damage)
{
    if (surface.width() != m_picture.width || surface.height() != m_picture.height)
        return;
    m_surface = &surface;
    // The hands all meet at the centre, so one rectangle around the changes
    // would be large; rectangles grown down the rows as wide as their
    // changes are not.
    int const k = scale();
    QPoint const at = origin();
    QRegion region;
    for (PixelRect const& band : damage_rects(damage, band_overhead))
        region += QRect(at.x() + band.left * k, at.y() + band.top * k, band.width * k, band.height * k);
    // Hidden, nothing is painted: the picture is painted whole when shown.
    if (region.isEmpty() || !isExposed())
        return;
    begin_paint(region);
    for (int y = damage.top(); y < damage.bottom(); ++y)
        for (Span const span : damage.spans(y))
            paint_span(y, span.left, span.right, k, at);
    end_paint(region);
}

void PictureWindow::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        paint_all();
}

void PictureWindow::resizeEvent(QResizeEvent*) { m_store.resize(size()); }

void PictureWindow::paint_all()
{
    QRect const all(QPoint(), size());
    begin_paint(all);
    if (m_image)
        m_image->fill(Qt::black);
    else
        m_painter->fillRect(all, Qt::black);
    if (m_surface) {
        int const k = scale();
        QPoint const at = origin();
        for (int y = 0; y < m_picture.height; ++y)
            paint_span(y, 0, m_picture.width, k, at);
    }
    end_paint(all);
}

void PictureWindow::begin_paint(QRegion const& region)
{
    if (m_store.size() != size())
        m_store.resize(size());
    m_store.beginPaint(region);
    // Straight into the backing store's pixels where it is a plain 32-bit
    // image; through a painter otherwise.
    QPaintDevice* device = m_store.paintDevice();
    auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (image && image->depth() == 32 && image->devicePixelRatio() == 1.0) {
        m_image = image;
        // Once a paint: each call of bits() or scanLine() checks for sharing.
        m_bits = reinterpret_cast<QRgb*>(image->bits());
        m_stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    } else
        m_painter.emplace(device);
}

void PictureWindow::end_paint(QRegion const& region)
{
    m_image = nullptr;
    m_bits = nullptr;
    m_painter.reset();
    m_store.endPaint();
    m_store.flush(region);
}

// Cut off where the window is smaller than the picture.
void PictureWindow::paint_span(int y, int left, int right, int k, QPoint at)
{
    std::uint8_t const* row = m_surface->row(y);
    int const top = at.y() + y * k;
    if (!m_image) {
        for (int x = left; x < right; ++x) {
            Rgb const c = default_palette[row[x] & 0x0F];
            m_painter->fillRect(QRect(at.x() + x * k, top, k, k), QColor(c.r, c.g, c.b));
        }
        return;
    }
    int const image_width = m_image->width();
    int const height = std::min(k, m_image->height() - top);
    if (height <= 0)
        return;
    QRgb* first = m_bits + static_cast<qsizetype>(top) * m_stride;
    for (int x = left; x < right; ++x) {
        int const from = at.x() + x * k;
        int const width = std::min(k, image_width - from);
        if (width <= 0)
            break;
        Rgb const c = default_palette[row[x] & 0x0F];
        std::fill_n(first + from, width, qRgb(c.r, c.g, c.b));
    }
    // The other rows of the squares are the first one again.
    int const from = at.x() + left * k;
    int const width = std::min((right - left) * k, image_width - from);
    for (int i = 1; i < height && width > 0; ++i)
        std::copy_n(first + from, width, first + static_cast<qsizetype>(i) * m_stride + from);
}

int scan_code(int qt_key)
{
    switch (qt_key) {
    case Qt::Key_F1:
        return 59;
    case Qt::Key_F2:
        return 60;
    case Qt::Key_F3:
        return 61;
    case Qt::Key_F4:
        return 62;
    case Qt::Key_F5:
        return 63;
    case Qt::Key_F6:
        return 64;
    case Qt::Key_F7:
        return 65;
    case Qt::Key_F8:
        return 66;
    case Qt::Key_F9:
        return 67;
    case Qt::Key_F10:
        return 68;
    case Qt::Key_Home:
        return 71;
    case Qt::Key_Up:
        return 72;
    case Qt::Key_PageUp:
        return 73;
    case Qt::Key_Left:
        return 75;
    case Qt::Key_Right:
        return 77;
    case Qt::Key_End:
        return 79;
    case Qt::Key_Down:
        return 80;
    case Qt::Key_PageDown:
        return 81;
    case Qt::Key_Insert:
        return 82;
    case Qt::Key_Delete:
        return 83;
    default:
        return 0;
    }
}

void PictureWindow::keyPressEvent(QKeyEvent* event)
{
    if (int const code = scan_code(event->key())) {
        m_keys.push_back(0);
        m_keys.push_back(code);
        return;
    }
    QByteArray const text = event->text().toUtf8();
    for (char const byte : text)
        m_keys.push_back(static_cast<unsigned char>(byte));
}

bool PictureWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close)
        m_keys.push_back(key_window_closed);
    bool const handled = QWindow::event(event);
    if (event->type() == QEvent::Expose && isExposed() && on_exposed)
        on_exposed();
    return handled;
}

}
