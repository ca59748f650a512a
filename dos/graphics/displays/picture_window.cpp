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
    , m_image(picture.width, picture.height, QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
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
    m_last = surface.pixels();
    for (int y = 0; y < m_picture.height; ++y) {
        RowChange const change = rows[static_cast<std::size_t>(y)];
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = change.left; x < change.right; ++x) {
            Rgb const c = default_palette[surface.at(x, y)];
            line[x] = qRgb(c.r, c.g, c.b);
        }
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
    int const k = scale();
    QPoint const at = origin();
    QRect const shown(at, m_image.size() * k);
    for (QRect const& damaged : event->region()) {
        // Black around the picture, the picture's whole pixels under the rest.
        for (QRect const& margin : QRegion(damaged).subtracted(shown))
            painter.fillRect(margin, Qt::black);
        QRect const inside = damaged.intersected(shown);
        if (inside.isEmpty())
            continue;
        QRect const source(QPoint((inside.left() - at.x()) / k, (inside.top() - at.y()) / k),
            QPoint((inside.right() - at.x()) / k, (inside.bottom() - at.y()) / k));
        QRect const target(
            at.x() + source.x() * k, at.y() + source.y() * k, source.width() * k, source.height() * k);
        painter.drawImage(target, m_image, source);
    }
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
