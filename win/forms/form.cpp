#include "form.h"

#include "control.h"
#include "formwindow.h"
#include "handler.h"
#include "menu.h"

#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>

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
    attachSurface(m_window->canvas(), Scale { design.scaleMode }, design.backColor);
    applySize();
    if (design.clientLeft || design.clientTop) {
        const QPoint at(twipsToWholePixels(design.clientLeft.value_or(0)),
            twipsToWholePixels(design.clientTop.value_or(0)));
        m_window->move(at - QPoint(0, m_window->menuBarHeight()));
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
    m_window->show();
    applySize(); // the platform's frame and the polished menu bar are known now
    m_runtime.formShown(*this);
}

void Form::ShowModal()
{
    Load();
    if (!m_loaded)
        return;
    QEventLoop loop;
    m_modal = true;
    m_modalLoop = &loop;
    m_window->setWindowModality(Qt::ApplicationModal);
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

float Form::left() const { return static_cast<float>(pixelsToTwips(m_window->frameGeometry().x())); }
float Form::top() const { return static_cast<float>(pixelsToTwips(m_window->frameGeometry().y())); }
void Form::setLeft(float twips) { m_window->move(twipsToWholePixels(twips), m_window->frameGeometry().y()); }
void Form::setTop(float twips) { m_window->move(m_window->frameGeometry().x(), twipsToWholePixels(twips)); }

float Form::scaleWidth() const { return static_cast<float>(scale().fromPixels(m_window->canvas().width())); }
float Form::scaleHeight() const
{
    return static_cast<float>(scale().fromPixels(m_window->canvas().height()));
}

QSize Form::frameMargins() const
{
    const QSize reported = m_window->frameMargins();
    if (m_borderStyle == BorderStyle::None || reported != QSize(0, 0))
        return reported;
    return m_runtime.frame();
}

void Form::applySize()
{
    const QSize reported = m_window->frameMargins();
    if (m_borderStyle != BorderStyle::None && reported != QSize(0, 0))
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
    } else {
        canvas.setFixedSize(innerWidth, innerHeight);
        m_window->setFixedSize(innerWidth, innerHeight + bar);
    }
}

void Form::frameMarginsChanged() { applySize(); }
void Form::menuBarChanged() { applySize(); }

void Form::Circle(float x, float y, float radius)
{
    const Scale scale = this->scale();
    const QPointF centre(scale.toPixels(x), scale.toPixels(y));
    const double r = scale.toPixels(radius);
    std::optional<QColor> fill;
    if (m_fillStyle == FillStyle::Solid)
        fill = toQColor(m_fillColor);
    FormCanvas& canvas = m_window->canvas();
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
    const Control* previous = nullptr;
    for (const Control* control : controls) {
        if (previous)
            QWidget::setTabOrder(&previous->widget(), &control->widget());
        previous = control;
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
