#include "picture_window.h"

#include "damage.h"
#include "keys.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace graphics::displays {

PictureWindow::PictureWindow(Size picture, std::deque<int>& keys)
    : m_picture(picture)
    , m_keys(keys)
    , m_last(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0)
{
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
    for (int y = 0; y < m_picture.height; ++y) {
        RowChange const change = rows[static_cast<std::size_t>(y)];
        auto const row = static_cast<std::ptrdiff_t>(y) * m_picture.width;
        std::copy(surface.pixels().begin() + row + change.left, surface.pixels().begin() + row + change.right,
            m_last.begin() + row + change.left);
    }
    if (scale_picture(scale())) {
        update();
        return;
    }
    for (int y = 0; y < m_picture.height; ++y) {
        RowChange const change = rows[static_cast<std::size_t>(y)];
        paint_span(y, change.left, change.right);
    }
    // The hands all meet at the centre, so one rectangle around the changes
    // would be large; bands of rows as wide as their changes are not.
    int const k = scale();
    QPoint const at = origin();
    QRegion damage;
    for (PixelRect const& band : damage_bands(rows, band_overhead))
        damage += QRect(at.x() + band.left * k, at.y() + band.top * k, band.width * k, band.height * k);
    if (!damage.isEmpty())
        update(damage);
}

void PictureWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // No smoothing: every picture pixel becomes a k × k square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    scale_picture(scale());
    QPoint const at = origin();
    QRect const shown(at, m_scaled.size());
    for (QRect const& damaged : event->region()) {
        // Black around the picture; the picture, already scaled, under the rest.
        for (QRect const& margin : QRegion(damaged).subtracted(shown))
            painter.fillRect(margin, Qt::black);
        QRect const inside = damaged.intersected(shown);
        if (!inside.isEmpty())
            painter.drawImage(inside.topLeft(), m_scaled, inside.translated(-at));
    }
}

bool PictureWindow::scale_picture(int k)
{
    QSize const size(m_picture.width * k, m_picture.height * k);
    if (m_scaled.size() == size)
        return false;
    m_scaled = QImage(size, QImage::Format_RGB32);
    for (int y = 0; y < m_picture.height; ++y)
        paint_span(y, 0, m_picture.width);
    return true;
}

// Every picture pixel becomes a k × k square of its colour.
void PictureWindow::paint_span(int y, int left, int right)
{
    int const k = m_scaled.width() / m_picture.width;
    auto const* pixels
        = m_last.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_picture.width);
    auto* first = reinterpret_cast<QRgb*>(m_scaled.scanLine(y * k));
    for (int x = left; x < right; ++x) {
        Rgb const c = default_palette[pixels[x]];
        std::fill_n(first + x * k, k, qRgb(c.r, c.g, c.b));
    }
    for (int i = 1; i < k; ++i)
        std::copy(first + left * k, first + right * k,
            reinterpret_cast<QRgb*>(m_scaled.scanLine(y * k + i)) + left * k);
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
    bool const handled = QRasterWindow::event(event);
    if (event->type() == QEvent::Expose && isExposed() && on_exposed)
        on_exposed();
    return handled;
}

}
