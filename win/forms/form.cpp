#include "form.h"

#include "control.h"
#include "formwindow.h"
#include "handler.h"
#include "menu.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

    Qt::WindowFlags flagsFor(const FormDesign& design)
    {
        Qt::WindowFlags flags = Qt::Window;
        if (design.borderStyle == BorderStyle::None)
            return flags | Qt::FramelessWindowHint;
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint;
        if (design.minButton)
            flags |= Qt::WindowMinimizeButtonHint;
        if (design.maxButton)
            flags |= Qt::WindowMaximizeButtonHint;
        return flags;
    }

}

Form::Form(Runtime& runtime, const FormDesign& design)
    : m_runtime(runtime)
    , m_designWidth(design.clientWidth)
    , m_designHeight(design.clientHeight)
    , m_borderStyle(design.borderStyle)
    , m_window(std::make_unique<FormWindow>(*this))
    , m_autoRedraw(design.autoRedraw)
    , m_fillStyle(design.fillStyle)
    , m_fillColor(design.fillColor)
    , m_foreColor(design.foreColor)
{
    m_window->setWindowFlags(flagsFor(design));
    m_window->setWindowTitle(design.caption);
    m_window->setFont(toQFont(design.font));
    if (!design.icon.isNull())
        m_window->setWindowIcon(design.icon);
    attachSurface(m_window->canvas(), Scale { design.scaleMode }, design.backColor, true);
    applySize();
    if (design.clientLeft || design.clientTop) {
        m_leftEdge = Edge { twipsToWholePixels(design.clientLeft.value_or(0)), false };
        m_topEdge = Edge { twipsToWholePixels(design.clientTop.value_or(0)), false };
        placeWindow();
    }
}

Form::~Form() { m_runtime.formDestroyed(*this); }

void Form::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    runHandler("Load", [this] { Form_Load(); });
}

void Form::Show()
{
    Load();
    if (!m_loaded) // Form_Load unloaded it again
        return;
    if (!m_window->isVisible()) {
        placeWindow(); // the menus exist now, and Load may have set Left or Top
        m_placing = true;
    }
    m_window->show();
    applySize(); // the platform's frame and the polished menu bar are known now
    m_runtime.formShown(*this);
}

void Form::ShowModal()
{
    Load();
    if (!m_loaded)
        return;
    m_runtime.paintHeld();
    QEventLoop loop;
    m_modal = true;
    m_modalLoop = &loop;
    m_window->setWindowModality(Qt::ApplicationModal);
    placeWindow();
    m_placing = true;
    m_window->show();
    applySize();
    m_runtime.formShown(*this);
    if (m_loaded)
        loop.exec();
    m_modalLoop = nullptr;
    m_modal = false;
    m_window->setWindowModality(Qt::NonModal);
    m_runtime.activateLatest();
}

void Form::Unload()
{
    if (m_window->isVisible())
        m_window->close(); // reports back through windowClosed
    else
        finishUnload();
}

void Form::windowClosed() { finishUnload(); }

void Form::finishUnload()
{
    if (!m_loaded)
        return;
    m_window->hide();
    runHandler("Unload", [this] { Form_Unload(); });
    m_loaded = false;
    m_runtime.formUnloaded(*this, !m_modal);
    if (m_modalLoop)
        m_modalLoop->quit();
}

QString Form::caption() const { return m_window->windowTitle(); }
void Form::setCaption(const QString& caption) { m_window->setWindowTitle(caption); }

float Form::width() const
{
    return static_cast<float>(pixelsToTwips(m_window->width() + frameMargins().width()));
}

float Form::height() const
{
    return static_cast<float>(pixelsToTwips(m_window->height() + frameMargins().height()));
}

void Form::setWidth(float twips)
{
    m_outerWidth = twips;
    applySize();
}

void Form::setHeight(float twips)
{
    m_outerHeight = twips;
    applySize();
}

float Form::left() const
{
    return static_cast<float>(
        pixelsToTwips(m_window->geometry().x() - frameExtents().left() - screenOrigin().x()));
}

float Form::top() const
{
    return static_cast<float>(
        pixelsToTwips(m_window->geometry().y() - frameExtents().top() - screenOrigin().y()));
}

QScreen* Form::placementScreen() const
{
    if (!m_window->isVisible()) {
        const Form* active = m_runtime.activeForm();
        if (active && active != this && active->m_window->isVisible())
            return active->m_window->screen();
    }
    return m_window->screen();
}

QPoint Form::screenOrigin() const
{
    const QScreen* screen = placementScreen();
    return screen ? screen->geometry().topLeft() : QPoint();
}

Screen Form::screen() const { return Screen(placementScreen()); }

// Setting one edge leaves the window where it stands along the other: where
// it was put, or, once it stands where it was put, where it is now (the user
// may have moved it).
void Form::setLeft(float twips)
{
    if (!m_topEdge || settled())
        m_topEdge = Edge { m_window->geometry().y() - frameExtents().top() - screenOrigin().y(), true };
    m_leftEdge = Edge { twipsToWholePixels(twips), true };
    placeWindow();
}

void Form::setTop(float twips)
{
    if (!m_leftEdge || settled())
        m_leftEdge = Edge { m_window->geometry().x() - frameExtents().left() - screenOrigin().x(), true };
    m_topEdge = Edge { twipsToWholePixels(twips), true };
    placeWindow();
}

bool Form::settled() const { return m_window->isVisible() && !m_placing; }

float Form::scaleWidth() const { return static_cast<float>(scale().fromPixels(m_window->canvas().width())); }
float Form::scaleHeight() const
{
    return static_cast<float>(scale().fromPixels(m_window->canvas().height()));
}

QMargins Form::frameExtents() const
{
    const QMargins reported = m_window->frameExtents();
    if (m_borderStyle == BorderStyle::None || !reported.isNull())
        return reported;
    return m_runtime.frame();
}

QSize Form::frameMargins() const
{
    const QMargins frame = frameExtents();
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void Form::placeWindow()
{
    if (!m_leftEdge || !m_topEdge)
        return;
    // The window's own place, the frame and the menu bar left out: an inner
    // edge lies a menu bar below it, an outer edge a frame above and left of it.
    const QMargins frame = frameExtents();
    const QPoint origin = screenOrigin();
    const int x = origin.x() + (m_leftEdge->outer ? m_leftEdge->at + frame.left() : m_leftEdge->at);
    const int y = origin.y()
        + (m_topEdge->outer ? m_topEdge->at + frame.top() : m_topEdge->at - m_window->menuBarHeight());
    const QRect now = m_window->geometry();
    // The window's geometry is its place without the frame, so the window
    // manager is asked to put the window itself there, not its frame.
    if (now.topLeft() != QPoint(x, y))
        m_window->setGeometry(QRect(QPoint(x, y), now.size()));
}

void Form::applySize()
{
    const QMargins reported = m_window->frameExtents();
    if (m_borderStyle != BorderStyle::None && !reported.isNull())
        m_runtime.frameReported(reported);
    const QSize margins = frameMargins();
    const int bar = m_window->menuBarHeight();
    const int innerWidth = std::max(1,
        m_outerWidth ? twipsToWholePixels(*m_outerWidth) - margins.width()
                     : twipsToWholePixels(m_designWidth));
    const int innerHeight = std::max(1,
        m_outerHeight ? twipsToWholePixels(*m_outerHeight) - margins.height() - bar
                      : twipsToWholePixels(m_designHeight));
    FormCanvas& canvas = m_window->canvas();
    if (m_borderStyle == BorderStyle::Sizable) {
        canvas.setMinimumSize(0, 0);
        canvas.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        canvas.resize(innerWidth, innerHeight);
        m_window->resize(innerWidth, innerHeight + bar);
    } else if (onWayland()) {
        // A Wayland compositor may maximise any window (weston does so on a
        // key), and the client must then take the size it is given or be
        // cut off with a protocol error. The window is let grow, so that it
        // can, and is given its own size back at once (see
        // windowStateChanged); the inner area keeps its size throughout.
        canvas.setFixedSize(innerWidth, innerHeight);
        m_window->setMinimumSize(innerWidth, innerHeight + bar);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window->resize(innerWidth, innerHeight + bar);
    } else {
        canvas.setFixedSize(innerWidth, innerHeight);
        m_window->setFixedSize(innerWidth, innerHeight + bar);
    }
}

bool Form::onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// A window of fixed size that was maximised or made full-screen by the
// window manager or compositor is put back to its own size.
void Form::windowStateChanged()
{
    if (m_borderStyle == BorderStyle::Sizable || !m_window->isVisible())
        return;
    const Qt::WindowStates grown = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(m_window->windowState() & grown))
        return;
    // Asked once Qt has taken the compositor's size, as it must; the window
    // gets its own size back when the compositor answers. Not before: on
    // Wayland, a size of its own while the compositor still has it
    // maximised is a protocol error that ends the program.
    // The window's own request, not the widget's: the widget would at once
    // take back its size from before, before the compositor's answer.
    QTimer::singleShot(0, m_window.get(), [this, grown] {
        QWindow* handle = m_window->windowHandle();
        if (handle && (handle->windowStates() & grown))
            handle->setWindowStates(handle->windowStates() & ~grown);
    });
}

// A fixed window made larger by the compositor (an interactive resize on
// Wayland, where the window may grow; see applySize) takes its size back.
void Form::windowResized()
{
    if (m_borderStyle == BorderStyle::Sizable || !onWayland() || !m_window->isVisible())
        return;
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return; // windowStateChanged gives it back
    const QSize wanted = m_window->minimumSize();
    if (m_window->size() != wanted)
        m_window->resize(wanted);
}

void Form::frameMarginsChanged()
{
    applySize();
    // A window manager's frame is known only once the window is mapped; one
    // that put the frame, not the window, where it was asked is corrected
    // once. Later the user may move the window where they like.
    if (m_placing && !m_window->frameExtents().isNull()) {
        m_placing = false;
        placeWindow();
    }
}

// Qt keeps a window's size in its own pixels when the window moves to a
// screen of another scale, but leaves the native window as it was: asked
// again, with the limits worked out afresh for the new scale, the window
// gets the design's size at the new scale. Everything in it is then drawn
// anew, at the new scale.
void Form::scaleChanged()
{
    if (m_borderStyle != BorderStyle::Sizable) {
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    applySize();
    if (QWindow* handle = m_window->windowHandle())
        handle->resize(m_window->size());
    m_window->canvas().image().setPixelRatio(m_window->canvas().devicePixelRatioF());
    m_window->update();
    m_window->canvas().update();
}

void Form::menuBarChanged()
{
    applySize();
    if (!m_window->isVisible())
        placeWindow();
}

void Form::Circle(float x, float y, float radius)
{
    const Scale scale = this->scale();
    const QPointF centre(scale.toPixels(x), scale.toPixels(y));
    const double r = scale.toPixels(radius);
    std::optional<QColor> fill;
    if (m_fillStyle == FillStyle::Solid)
        fill = toQColor(m_fillColor);
    FormCanvas& canvas = m_window->canvas();
    canvas.image().setPixelRatio(canvas.devicePixelRatioF());
    canvas.image().circle(centre, r, toQColor(m_foreColor), fill);
    canvas.update(QRectF(centre.x() - r - 2, centre.y() - r - 2, 2 * r + 4, 2 * r + 4).toAlignedRect());
}

void Form::Cls()
{
    m_window->canvas().image().clear();
    m_window->canvas().update();
}

void Form::PopupMenu(Menu& menu)
{
    QMenu* items = menu.items();
    if (!items || items->actions().isEmpty())
        return;
    m_runtime.popup(*items, QCursor::pos());
}

void Form::setTabOrder(std::initializer_list<Control*> controls)
{
    m_tabOrders.emplace_back(controls.begin(), controls.end());
    applyTabOrders();
}

void Form::widgetsBuilt() { applyTabOrders(); }

bool Form::paintNow(const QRegion& region) { return m_window->canvas().paintNow(region); }

void Form::applyTabOrders() const
{
    // Graphical controls take no focus: a pair with one of them links
    // nothing, as a pair with a widget that takes no focus does in Qt. A
    // pair whose widgets are not made yet is linked once they are; linking
    // a chain again as it stands changes nothing.
    for (const std::vector<const Control*>& order : m_tabOrders) {
        const Control* previous = nullptr;
        for (const Control* control : order) {
            if (previous && previous->built() && control->built())
                QWidget::setTabOrder(&previous->widget(), &control->widget());
            previous = control;
        }
    }
}

QWidget& Form::window() const { return *m_window; }

QMenuBar& Form::menuBar() const { return *m_window->menuBar(); }

const QImage& Form::image() const { return m_window->canvas().image().image(); }

void Form::surfacePressed(int button, int shift, double xPixels, double yPixels)
{
    if (button == 0)
        return;
    const Scale scale = this->scale();
    const float x = static_cast<float>(scale.fromPixels(xPixels));
    const float y = static_cast<float>(scale.fromPixels(yPixels));
    runHandler("MouseDown", [&] { Form_MouseDown(button, shift, x, y); });
}

void Form::raiseActivate()
{
    runHandler("Activate", [this] { Form_Activate(); });
}

void Form::Form_MouseDown(int, int, float, float) { }

}
