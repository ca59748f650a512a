#pragma once

#include "persistentimage.h"

#include <QMainWindow>
#include <QWidget>

#include <memory>

namespace forms {

class Form;
class WindowPixels;

// The inner area of a form: its background colour, its background image, then
// the form's graphical controls, in one pass over the damaged region.
// Opaque: nothing below it shows.
class FormCanvas : public QWidget {
public:
    FormCanvas(Form& form, QWidget* parent);
    ~FormCanvas() override;

    PersistentImage& image() { return m_image; }
    // Paints the region into the window's backing store and sends it to the
    // screen itself, without a paint event, where the window is shown on
    // an X server that takes its pixels as they are kept (at a whole pixel
    // ratio, nothing of a child widget in the region); false elsewhere, for
    // Qt to repaint.
    bool paintNow(const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintOn(QPainter& painter, const QRegion& region);

    Form& m_form;
    PersistentImage m_image;
    std::unique_ptr<WindowPixels> m_pixels;
    bool m_pixelsTried = false;
    qint64 m_shownKey = 0; // the image's when last painted
};

// The top-level window of a form: menu bar and inner area. It reports the
// close box and the frame margins becoming known to its Form.
class FormWindow : public QMainWindow {
public:
    explicit FormWindow(Form& form);

    FormCanvas& canvas() const { return *m_canvas; }
    // The frame around the window on each side in pixels, as the platform
    // reports it (a window manager's only once the window is mapped).
    QMargins frameExtents() const;
    int menuBarHeight() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Form& m_form;
    FormCanvas* m_canvas;
    QMargins m_lastMargins;
    qreal m_lastRatio = 1;
};

}
