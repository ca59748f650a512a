#include "formwindow.h"

#include "form.h"
#include "keys.h"
#include "windowpixels.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace forms {

namespace {

    int buttonOf(Qt::MouseButton button)
    {
        switch (button) {
        case Qt::LeftButton:
            return LeftButton;
        case Qt::RightButton:
            return RightButton;
        case Qt::MiddleButton:
            return MiddleButton;
        default:
            return 0;
        }
    }

}

FormCanvas::FormCanvas(Form& form, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
{
    // The canvas paints every pixel itself: the image over its colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_image.setPixelRatio(devicePixelRatioF());
    m_image.setBackdrop(palette().color(QPalette::Window));
}

FormCanvas::~FormCanvas() = default;

void FormCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintOn(painter, event->region());
}

bool FormCanvas::paintNow(const QRegion& region)
{
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    QBackingStore* store = backingStore();
    if (!handle || !handle->isExposed() || !store || !isVisible() || !updatesEnabled())
        return false;
    // Device pixels that fall on whole ones of the window's.
    const qreal ratio = handle->devicePixelRatio();
    if (ratio != std::floor(ratio) || ratio < 1 || store->size() != top->size())
        return false;
    for (const QObject* child : children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget->isVisible() && region.intersects(widget->geometry()))
            return false;
    }
    if (m_pixels && !m_pixels->isFor(*handle))
        m_pixels.reset();
    if (!m_pixels && !std::exchange(m_pixelsTried, true))
        m_pixels = WindowPixels::open(*handle);
    if (!m_pixels)
        return false;
    const QPoint offset = mapTo(top, QPoint(0, 0));
    const QRegion painted = region.translated(offset);
    // Through the backing store's own steps, so that it counts the region
    // as painted and not yet sent: a later flush of Qt's (the window
    // uncovered) sends it to its copy of the window's pixels first.
    store->beginPaint(painted);
    QPaintDevice* device = store->paintDevice();
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // 32-bit words, of which a window of depth 24 shows the low 24 bits.
    const bool words = image
        && (image->format() == QImage::Format_RGB32
            || image->format() == QImage::Format_ARGB32_Premultiplied);
    if (!words || image->devicePixelRatio() != ratio || image->size() != top->size() * ratio) {
        // Kept otherwise than the server takes them: Qt's way from now on.
        store->endPaint();
        m_pixels.reset();
        return false;
    }
    // A readout's digits need no painter; anything else is painted.
    const QTransform deviceTransform(ratio, 0, 0, ratio, ratio * offset.x(), ratio * offset.y());
    if (!m_form.writeSurface(*image, deviceTransform, region)) {
        QPainter painter(image);
        // As Qt begins a widget's painter.
        painter.setPen(QPen(palette().brush(foregroundRole()), 1));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setFont(QFont(font(), this));
        painter.setLayoutDirection(layoutDirection());
        painter.translate(offset);
        paintOn(painter, region);
    }
    store->endPaint();
    const auto whole = static_cast<int>(ratio);
    for (const QRect& rect : painted)
        m_pixels->put(*image, QRect(rect.topLeft() * whole, rect.size() * whole));
    m_pixels->flush();
    return true;
}

void FormCanvas::paintOn(QPainter& painter, const QRegion& region)
{
    const QColor backdrop = palette().color(QPalette::Window);
    m_image.setBackdrop(backdrop);
    const QImage& image = m_image.image();
    // What lies below the lines is kept composed: it is stale where the
    // image changed (every change gives it a new key).
    if (m_shownKey != image.cacheKey()) {
        m_shownKey = image.cacheKey();
        m_form.damageBackground();
    }
    const QRect covered(QPoint(0, 0), m_image.size());
    m_form.paintSurface(painter, region, [&](QPainter& on, const QRect& area) {
        if (!covered.contains(area))
            on.fillRect(area, backdrop);
        // Placed whole, so each device pixel shows the same pixel of the
        // image whichever area repaints it.
        on.drawImage(QPointF(0, 0), image);
    });
}

void FormCanvas::changeEvent(QEvent* event)
{
    // The image shows the back colour where nothing is drawn.
    if (event->type() == QEvent::PaletteChange)
        m_image.setBackdrop(palette().color(QPalette::Window));
    QWidget::changeEvent(event);
}

void FormCanvas::mousePressEvent(QMouseEvent* event)
{
    if (m_form.pressGraphic(*event))
        return;
    const QPointF at = event->position();
    m_form.surfacePressed(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
}

void FormCanvas::mouseReleaseEvent(QMouseEvent* event) { m_form.releaseGraphic(*event); }

void FormCanvas::resizeEvent(QResizeEvent* event)
{
    m_image.ensureSize(size());
    QWidget::resizeEvent(event);
}

FormWindow::FormWindow(Form& form)
    : m_form(form)
    , m_canvas(new FormCanvas(form, this))
{
    setCentralWidget(m_canvas);
    m_lastRatio = devicePixelRatioF();
}

QMargins FormWindow::frameExtents() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(std::max(0, inner.left() - outer.left()), std::max(0, inner.top() - outer.top()),
        std::max(0, outer.right() - inner.right()), std::max(0, outer.bottom() - inner.bottom()));
}

int FormWindow::menuBarHeight() const
{
    QWidget* bar = menuWidget();
    if (!bar || bar->isHidden())
        return 0;
    const auto* menuBar = qobject_cast<const QMenuBar*>(bar);
    if (menuBar && menuBar->actions().isEmpty())
        return 0;
    // Its style gives the bar its final height; measure it polished.
    bar->ensurePolished();
    return bar->sizeHint().height();
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    m_form.windowClosed();
}

bool FormWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
        // The screen it shows on is known now: the background image is drawn
        // at its scale, from here on followed by the screen changes below
        // (and not looked at again on every paint).
        m_canvas->image().setPixelRatio(m_canvas->devicePixelRatioF());
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::WindowStateChange:
        // A window manager adds its frame after the window is mapped.
        if (frameExtents() != m_lastMargins) {
            m_lastMargins = frameExtents();
            m_form.frameMarginsChanged();
        }
        if (event->type() == QEvent::WindowStateChange)
            m_form.windowStateChanged();
        break;
    case QEvent::Resize:
        m_form.windowResized();
        break;
    case QEvent::ScreenChangeInternal:
        // Moved to a screen of another scale (or the screen's scale changed).
        if (devicePixelRatioF() != m_lastRatio) {
            m_lastRatio = devicePixelRatioF();
            m_form.scaleChanged();
        }
        break;
    default:
        break;
    }
    return handled;
}

}
