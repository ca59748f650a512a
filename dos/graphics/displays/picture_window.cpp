/*
 * Paints an indexed picture into a Qt window and turns key presses into numbers in a queue the
 * caller owns. Pixels reach the screen in one of two ways: put on an X server by put_rects(), or
 * painted into a Qt backing store by paint_span() between begin_paint() and end_paint().
 * choose_painting() settles which, once the native window exists. A new picture repaints what its
 * damage reaches, while an expose repaints the whole window from the surface last kept. Scale and
 * origin are worked out from the window's current size at each paint, so a resize leaves no stale
 * layout.
 */
#include "picture_window.h"

#include "damage.h"
#include "keys.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>
#include <array>

namespace graphics::displays {

// The queue is kept by reference and must outlive the window. The raster surface type is what a
// QBackingStore paints to.
PictureWindow::PictureWindow(Size picture, std::deque<int>& keys)
    : m_picture(picture)
    , m_keys(keys)
{
    setSurfaceType(QSurface::RasterSurface);
}

int PictureWindow::scale() const { return whole_scale(m_picture, { width(), height() }); }

// A 320 × 200 picture in a 700 × 500 window has k = 2 and starts at (30, 50). Where the picture is
// larger than the window the margin stays 0, so its right and bottom are cut off, not its top
// left.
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
    // Kept before the test for exposure, so that a picture handed over while the window is hidden
    // is there for the expose that follows.
    m_surface = &surface;
    // Hidden, nothing is painted: the picture is painted whole when shown.
    if (damage.top() >= damage.bottom() || !isExposed())
        return;
    // Comes before the rectangles are made, since m_x decides which overhead they are joined with.
    choose_painting();
    // The hands all meet at the centre, so one rectangle around the changes
    // would be large; rectangles grown down the rows as wide as their
    // changes are not.
    int const k = scale();
    QPoint const at = origin();
    QRect const window(QPoint(), size());
    m_rects.clear();
    for (PixelRect const& band : damage_rects(damage, m_x ? put_overhead : band_overhead))
        if (QRect const r
            = QRect(at.x() + band.left * k, at.y() + band.top * k, band.width * k, band.height * k)
                  .intersected(window);
            !r.isEmpty())
            m_rects.push_back(r);
    if (m_rects.empty())
        return;
    // Here the rectangles are repainted whole, unchanged pixels included; the backing store below
    // still holds the earlier picture, so the changed spans are enough there.
    if (m_x) {
        put_rects(m_rects);
        return;
    }
    QRegion const region = region_of(m_rects, m_banded);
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

void PictureWindow::resizeEvent(QResizeEvent*)
{
    if (m_store)
        m_store->resize(size());
}

void PictureWindow::choose_painting()
{
    // Without a native window the question stays open and is asked again at the next paint. Once
    // it is answered the flag keeps a failed open() from being tried again.
    if (m_painting_chosen || !handle())
        return;
    m_painting_chosen = true;
    // Device pixels other than the window's own are left to Qt's scaling.
    if (devicePixelRatio() == 1.0)
        m_x = XWindowPixels::open(*this);
    if (!m_x)
        m_store.emplace(this);
}

void PictureWindow::paint_all()
{
    choose_painting();
    QRect const all(QPoint(), size());
    if (m_x) {
        // In strips of whole rows, as many as a put carries.
        int const rows = std::max(1, std::min(m_x->rows_per_put(all.width()), max_put_pixels / all.width()));
        // At 640 pixels across, max_put_pixels allows 65536 / 640 = 102 rows, so a window 480 high
        // takes five strips, the last of 72 rows, unless rows_per_put() allows fewer.
        m_rects.clear();
        for (int top = 0; top < all.height(); top += rows)
            m_rects.emplace_back(0, top, all.width(), std::min(rows, all.height() - top));
        put_rects(m_rects);
        return;
    }
    // Black goes over everything first and the picture on top, which leaves the margins black.
    // Before the first show_picture() there is no surface and the window is just black.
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

void PictureWindow::put_rects(std::vector<QRect> const& rects)
{
    // A window shown on a screen of other device pixels goes back to Qt.
    if (devicePixelRatio() != 1.0) {
        // With m_x gone, paint_all() takes the backing store's way and does not come back here, as
        // choose_painting() has already chosen. The new store holds nothing yet, so the whole
        // window is painted, not just `rects`.
        m_x.reset();
        m_store.emplace(this);
        paint_all();
        return;
    }
    int const k = scale();
    QPoint const at = origin();
    for (QRect const& rect : rects) {
        int const width = rect.width();
        int const rows = std::max(1, std::min(m_x->rows_per_put(width), max_put_pixels / width));
        // QRect::bottom() is the last row inside the rectangle, hence the <= here and the + 1 in
        // the height below.
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            QRect const part(rect.left(), top, width, std::min(rows, rect.bottom() + 1 - top));
            m_put.resize(static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(part.height()));
            QRgb* out = m_put.data();
            for (int y = part.top(); y <= part.bottom(); ++y, out += width) {
                // A picture row's squares repeat down k window rows.
                int const picture_y = y - at.y();
                // With k = 3, window row 7 of the picture copies row 6, while row 9 starts picture
                // row 3 and is made anew. The first row of a part has none above it in m_put to
                // copy, so it is made even in the middle of a square.
                if (y > part.top() && picture_y > 0 && picture_y < m_picture.height * k && picture_y % k != 0)
                    std::copy_n(out - width, width, out);
                else
                    window_row(y, part.left(), part.left() + width, k, at, out);
            }
            m_x->put(part, m_put.data());
        }
    }
    m_x->flush();
}

void PictureWindow::begin_paint(QRegion const& region)
{
    if (!m_store)
        m_store.emplace(this);
    if (m_store->size() != size())
        m_store->resize(size());
    // The paint device may be asked for only after this call, and is valid until endPaint().
    m_store->beginPaint(region);
    // Straight into the backing store's pixels where it is a plain 32-bit
    // image; through a painter otherwise.
    QPaintDevice* device = m_store->paintDevice();
    // The type is checked before the cast because the device need not be a QImage. A null m_image
    // is what tells paint_all() and paint_span() to use the painter.
    auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (image && image->depth() == 32 && image->devicePixelRatio() == 1.0) {
        m_image = image;
        // Once a paint: each call of bits() or scanLine() checks for sharing.
        m_bits = reinterpret_cast<QRgb*>(image->bits());
        // Rows may be padded, so the step from one to the next comes from the image, not from its
        // width.
        m_stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    } else
        m_painter.emplace(device);
}

void PictureWindow::end_paint(QRegion const& region)
{
    // The pointers are dropped and the painter ended before endPaint(), after which the device may
    // no longer be used; flush() then shows the finished pixels.
    m_image = nullptr;
    m_bits = nullptr;
    m_painter.reset();
    m_store->endPaint();
    m_store->flush(region);
}

namespace {

    // The palette as the backing store's pixels.
    constexpr std::array<QRgb, 16> pixel_colours = [] {
        std::array<QRgb, 16> colours {};
        // Opaque 0xAARRGGBB: r 0x12, g 0x34, b 0x56 become 0xFF123456.
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = 0xFF000000u | (QRgb(default_palette[i].r) << 16) | (QRgb(default_palette[i].g) << 8)
                | QRgb(default_palette[i].b);
        return colours;
    }();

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
    int const height = std::min(k, m_image->height() - top);
    // The picture's pixels that fit across.
    right = std::min(right, (m_image->width() - at.x()) / k);
    // Rows below the image end here: with 150 rows at k = 1, picture row 150 has height min(1, 0)
    // = 0. Going on would write past the pixels.
    if (height <= 0 || left >= right)
        return;
    // m_stride counts QRgb values, so this is plain pointer arithmetic in pixels; x and y of the
    // picture are scaled by k, the origin is not.
    QRgb* const first = m_bits + static_cast<qsizetype>(top) * m_stride + at.x() + left * k;
    QRgb* out = first;
    // The common factors without a call for each pixel.
    if (k == 1) {
        for (int x = left; x < right; ++x)
            *out++ = pixel_colours[row[x] & 0x0F];
    } else if (k == 2) {
        for (int x = left; x < right; ++x) {
            QRgb const colour = pixel_colours[row[x] & 0x0F];
            out[0] = colour;
            out[1] = colour;
            out += 2;
        }
    } else {
        for (int x = left; x < right; ++x)
            out = std::fill_n(out, k, pixel_colours[row[x] & 0x0F]);
    }
    // The other rows of the squares are the first one again.
    auto const width = out - first;
    for (int i = 1; i < height; ++i)
        std::copy_n(first, width, first + static_cast<qsizetype>(i) * m_stride);
}

// Writes exactly right - left pixels to `out`, in order: left margin, picture, right margin.
// Unlike paint_span() it may start or stop inside a square, as rectangles can be cut anywhere by
// the window or by the rows of a put.
void PictureWindow::window_row(int y, int left, int right, int k, QPoint at, QRgb* out) const
{
    QRgb const black = 0xFF000000u;
    int const picture_y = y - at.y();
    if (!m_surface || picture_y < 0 || picture_y >= m_picture.height * k) {
        std::fill_n(out, right - left, black);
        return;
    }
    std::uint8_t const* row = m_surface->row(picture_y / k);
    int const picture_left = at.x();
    int const picture_right = at.x() + m_picture.width * k;
    int x = left;
    for (int const end = std::min(right, picture_left); x < end; ++x)
        *out++ = black;
    if (int const end = std::min(right, picture_right); x < end) {
        // Take k = 3, the picture starting at 10 and a span [15, 26). Column 1 is cut by 2, so one
        // pixel of it is written; three whole squares cover 16 to 24, and the last pixel, 25,
        // belongs to column 5.
        int px = (x - picture_left) / k;
        // A square cut by the left edge, the whole ones, one cut by the right.
        if (int const cut = (x - picture_left) % k) {
            // The second limit matters when the span ends inside the same square it starts in.
            int const n = std::min(k - cut, end - x);
            out = std::fill_n(out, n, pixel_colours[row[px++] & 0x0F]);
            x += n;
        }
        int const squares = (end - x) / k;
        std::uint8_t const* const last = row + px + squares;
        if (k == 1) {
            for (std::uint8_t const* p = row + px; p < last; ++p)
                *out++ = pixel_colours[*p & 0x0F];
        } else if (k == 2) {
            for (std::uint8_t const* p = row + px; p < last; ++p) {
                QRgb const colour = pixel_colours[*p & 0x0F];
                out[0] = colour;
                out[1] = colour;
                out += 2;
            }
        } else {
            for (std::uint8_t const* p = row + px; p < last; ++p)
                out = std::fill_n(out, k, pixel_colours[*p & 0x0F]);
        }
        x += squares * k;
        px += squares;
        // At the picture's right edge no pixels are left over, so row[px] is not read one past the
        // row's end.
        if (x < end) {
            out = std::fill_n(out, end - x, pixel_colours[row[px] & 0x0F]);
            x = end;
        }
    }
    for (; x < right; ++x)
        *out++ = black;
}

// `room` is scratch space the caller keeps between calls, and is overwritten. Rectangles over
// columns [0, 10), rows [0, 4) and columns [5, 15), rows [2, 6) give three bands: [0, 10) for rows
// 0 to 1, [0, 15) for 2 to 3 and [5, 15) for 4 to 5.
QRegion region_of(std::vector<QRect> const& rects, std::vector<QRect>& room)
{
    // Cut into bands between the rectangles' tops and bottoms; in each band
    // the rectangles that cover it, left to right, those that meet joined.
    std::vector<int> edges;
    edges.reserve(2 * rects.size());
    for (QRect const& r : rects)
        if (!r.isEmpty()) {
            edges.push_back(r.top());
            edges.push_back(r.top() + r.height());
        }
    std::sort(edges.begin(), edges.end());
    // Equal edges would make bands of no height.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    room.clear();
    std::size_t band = 0; // where the band above starts
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        int const top = edges[i];
        int const bottom = edges[i + 1];
        std::size_t const first = room.size();
        // No rectangle starts or ends inside a band, so each covers it from top to bottom or not
        // at all.
        for (QRect const& r : rects)
            if (!r.isEmpty() && r.top() <= top && bottom <= r.top() + r.height())
                room.emplace_back(r.left(), top, r.width(), bottom - top);
        std::sort(room.begin() + static_cast<std::ptrdiff_t>(first), room.end(),
            [](QRect const& a, QRect const& b) { return a.left() < b.left(); });
        std::size_t kept = first;
        for (std::size_t j = first; j < room.size(); ++j) {
            // `kept` is where the next joined rectangle goes; it never passes j, so the joining
            // works in place. Until one is kept, `last` is a mere placeholder that the test below
            // leaves alone.
            QRect& last = room[kept > first ? kept - 1 : first];
            if (kept > first && room[j].left() <= last.left() + last.width()) {
                // The maximum keeps a rectangle lying inside the last one from shortening it: [0,
                // 20) and [5, 10) stay [0, 20).
                int const right = std::max(last.left() + last.width(), room[j].left() + room[j].width());
                last.setWidth(right - last.left());
            } else {
                room[kept++] = room[j];
            }
        }
        room.resize(kept);
        // A band like the one just above it makes that one taller, as
        // QRegion keeps its bands.
        auto const alike
            = [](QRect const& a, QRect const& b) { return a.left() == b.left() && a.width() == b.width(); };
        // An empty band moves `band` up to the end of the list, so the next one finds nothing
        // above to extend and rectangles do not grow across a gap.
        if (first > band && kept - first == first - band && room[band].top() + room[band].height() == top
            && std::equal(room.begin() + static_cast<std::ptrdiff_t>(band),
                room.begin() + static_cast<std::ptrdiff_t>(first),
                room.begin() + static_cast<std::ptrdiff_t>(first), alike)) {
            // `band` stays where it is, so a third like band stretches the same rectangles again;
            // the copies just made are dropped.
            for (std::size_t j = band; j < first; ++j)
                room[j].setHeight(bottom - room[j].top());
            room.resize(first);
        } else {
            band = first;
        }
    }
    QRegion region;
    // setRects() relies on its input being sorted, free of overlaps and in bands of equal top and
    // height, which the steps above provide.
    region.setRects(room.data(), static_cast<int>(room.size()));
    return region;
}

// The codes leave out 74, 76 and 78 between the cursor keys, so they are listed rather than
// computed from Qt's key values.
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
    // The 0 marks the next entry as a scan code, so the two belong together and in this order.
    // Returning early keeps any text the key also carries out of the queue.
    if (int const code = scan_code(event->key())) {
        m_keys.push_back(0);
        m_keys.push_back(code);
        return;
    }
    QByteArray const text = event->text().toUtf8();
    // A character beyond ASCII queues several entries: é gives 195 and 169. Without the cast a
    // signed char would queue the first as -61. Keys without text queue nothing.
    for (char const byte : text)
        m_keys.push_back(static_cast<unsigned char>(byte));
}

bool PictureWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Close)
        m_keys.push_back(key_window_closed);
    // QWindow passes an expose on to exposeEvent(), so the window is already painted when
    // on_exposed runs.
    bool const handled = QWindow::event(event);
    if (event->type() == QEvent::Expose && isExposed() && on_exposed)
        on_exposed();
    return handled;
}

}
