#pragma once

#include "color.h"
#include "graphic.h"
#include "linepainter.h"
#include "units.h"

#include <QImage>
#include <QRegion>
#include <QTransform>

#include <functional>
#include <unordered_map>
#include <vector>

class QAccessibleInterface;
class QMouseEvent;
class QPainter;
class QWidget;

namespace forms {

class Control;

// Something that holds controls: a form's inner area or a frame. It knows the
// widget its children live on and the unit their places are given in, and
// paints its graphical controls on that widget.
//
// Stacking on the surface, bottom to top: what the container paints itself
// (a form's background image), graphical controls (labels, shapes), Lines,
// then windowed controls (text boxes, buttons, frames, ...), which are child
// widgets of the surface. So Lines lie over labels and the background and
// under windowed controls.
class Container {
public:
    virtual ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    QWidget& surface() const { return *m_surface; }

    // The unit of the children's run-time places and of drawing.
    Scale scale() const { return m_scale; }
    ScaleMode scaleMode() const { return m_scale.mode; }
    void setScaleMode(ScaleMode mode) { m_scale.mode = mode; }

    BgrColor backColor() const { return m_backColor; }
    void setBackColor(BgrColor colour);

    // Layer use: graphical controls register here and report where they
    // need repainting (before and after a change): below the lines (what
    // the container paints itself, shapes, labels), or only where a line
    // was or is, which leaves what lies below it as it was.
    void addGraphic(Graphic& graphic, Graphic::Layer layer);
    void removeGraphic(const Graphic& graphic);
    void damage(const QRect& area);
    void damageLines(const QRegion& area);
    // What the container paints itself changed everywhere.
    void damageBackground();
    // While held, damage is gathered instead of asked of Qt as an update
    // (which posts an event and takes another pass of the event loop);
    // paintHeld paints what was gathered at once and stops holding.
    void holdDamage() { m_holding = true; }
    void paintHeld();
    // The graphical controls, bottom to top.
    std::vector<const Graphic*> graphics() const;

    // Surface use: paints the region one damaged rectangle at a time, the
    // painter clipped to it: `background(painter, rect)`, then the graphical
    // controls that meet it. (Qt fills and blends under a clip of one
    // rectangle row by row, under a clip of many span by span.)
    using Background = std::function<void(QPainter&, const QRect&)>;
    void paintSurface(QPainter& painter, const QRegion& region, const Background& background);
    // The same without a painter, where each damaged rectangle lies inside
    // one graphical control that writes its pixels itself (an opaque label
    // of pictured glyphs), with no line and nothing above it there:
    // straight into `target`, the window's pixels, as a painter with
    // `device` would paint them. False: nothing or some of it was written,
    // and the region is to be painted.
    bool writeSurface(QImage& target, const QTransform& device, const QRegion& region) const;
    // A press on a graphical control that takes it (true), or on the surface.
    bool pressGraphic(QMouseEvent& event);
    // What assistive technology is given for a graphical control
    // (accessibility.cpp); its caption changed.
    QAccessibleInterface* accessibleFor(const Graphic& graphic) const;
    void graphicRenamed(const Graphic& graphic) const;
    bool releaseGraphic(QMouseEvent& event);

    // Layer use: the windowed controls, in the order they were made.
    void addWindowed(Control& control);
    void removeWindowed(const Control& control);
    const std::vector<Control*>& windowedControls() const { return m_windowed; }
    // Whether the widgets of its input controls wait until it is first
    // shown (a frame: a hidden panel costs none), or are made at once.
    virtual bool buildsWidgetsWhenShown() const { return false; }
    // Makes the widgets not made yet, then stacks all of them in the order
    // their controls were made, as if each had been made with its control.
    void buildWidgets();
    // Widgets were made in it (or in a container inside it): what links
    // widgets (a tab order) is set again.
    virtual void widgetsBuilt() { }

protected:
    Container() = default;
    // Called once the surface widget exists. A layered surface keeps what
    // lies below its lines composed in an image of its own, so a repaint
    // where only lines moved copies that and draws the lines over it.
    void attachSurface(QWidget& surface, Scale scale, BgrColor backColor, bool layered = false);
    // Paints the region at once and sends it to the screen, without Qt's
    // repaint, where the surface can (true).
    virtual bool paintNow(const QRegion&) { return false; }

private:
    QWidget* m_surface = nullptr;
    Scale m_scale;
    BgrColor m_backColor = colors::buttonFace;
    std::vector<Graphic*> m_shapes;
    std::vector<Graphic*> m_lines;
    std::vector<Control*> m_windowed;
    Graphic* m_pressed = nullptr;
    bool m_holding = false;
    QRegion m_held;
    mutable std::unordered_map<const Graphic*, unsigned> m_accessible;
    // What lies below the lines, in the device pixels of the window's
    // backing store, and the part of it not yet composed again since it
    // changed.
    struct Below {
        bool kept = false;
        QImage image;
        QTransform device; // the surface painter's
        QPointF origin; // where the image lies, in the surface's pixels
        QSize size; // the surface's
        QRegion stale;
        bool allStale = true;
    };
    Below m_below;
    mutable LineReader m_reader;

    void forgetAccessible(const Graphic& graphic);
    void paintBelow(QPainter& painter, const QRect& rect, const Background& background) const;
    // The image below the lines made ready for painting through `painter`,
    // and the window's pixels that painter paints; none where it cannot be
    // kept for that painter (it does not paint the window's backing store,
    // or not one image of it pixel for pixel).
    QImage* prepareBelow(const QPainter& painter, const QRegion& region, const Background& background);
    // The kept image and the lines over it, in the window's pixels.
    void paintOverBelow(QPainter& painter, QImage& target, const QRegion& region) const;
};

}
