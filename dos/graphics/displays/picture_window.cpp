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
    , m_last(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0)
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

void PictureWindow::show_picture(Surface const& surface)
{
    if (surface.width() != m_picture.width || surface.height() != m_picture.height)
        return;
    std::vector<RowChange> const rows = changed_rows(m_last, surface);
    // The hands all meet at the centre, so one rectangle around the changes
    // would be large; bands of rows as wide as their changes are not.
    int const k = scale();
    QPoint const at = origin();
    QRegion damage;
    for (PixelRect const& band : damage_bands(rows, band_overhead))
        damage += QRect(at.x() + band.left * k, at.y() + band.top * k, band.width * k, band.height * k);
    if (damage.isEmpty())
        return;

    // Hidden, the picture is only kept, and painted whole when shown.
    bool const shown = isExposed();
    if (shown)
        begin_paint(damage);
    for (int y = 0; y < m_picture.height; ++y) {
        RowChange const change = rows[static_cast<std::size_t>(y)];
        auto const row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_picture.width);
        std::uint8_t const* now = surface.pixels().data() + row;
        std::uint8_t* was = m_last.data() + row;
        for (int x = change.left; x < change.right; ++x) {
            if (was[x] == now[x])
                continue;
            was[x] = now[x];
            if (shown)
                paint_pixel(x, y, k, at);
        }
    }
    if (shown)
        end_paint(damage);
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
    int const k = scale();
    QPoint const at = origin();
    for (int y = 0; y < m_picture.height; ++y)
        for (int x = 0; x < m_picture.width; ++x)
            paint_pixel(x, y, k, at);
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
    if (image && image->depth() == 32 && image->devicePixelRatio() == 1.0)
        m_image = image;
    else
        m_painter.emplace(device);
}

void PictureWindow::end_paint(QRegion const& region)
{
    m_image = nullptr;
    m_painter.reset();
    m_store.endPaint();
    m_store.flush(region);
}

// The picture pixel at (x, y) as a k × k square of its colour, cut off where
// the window is smaller than the picture.
void PictureWindow::paint_pixel(int x, int y, int k, QPoint at)
{
    Rgb const c
        = default_palette[m_last[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_picture.width)
            + static_cast<std::size_t>(x)]];
    QRgb const colour = qRgb(c.r, c.g, c.b);
    int const left = at.x() + x * k, top = at.y() + y * k;
    if (!m_image) {
        m_painter->fillRect(QRect(left, top, k, k), QColor(colour));
        return;
    }
    int const width = std::min(k, m_image->width() - left);
    int const height = std::min(k, m_image->height() - top);
    for (int i = 0; i < height; ++i)
        std::fill_n(reinterpret_cast<QRgb*>(m_image->scanLine(top + i)) + left, std::max(0, width), colour);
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
