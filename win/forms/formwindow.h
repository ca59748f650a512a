#pragma once

#include "persistentimage.h"

#include <QMainWindow>
#include <QWidget>

namespace forms {

class Form;

// The inner area of a form: its background colour, its background image, then
// the form's graphical controls, in one pass over the damaged region.
// Opaque: nothing below it shows.
class FormCanvas : public QWidget {
public:
    FormCanvas(Form& form, QWidget* parent);

    PersistentImage& image() { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Form& m_form;
    PersistentImage m_image;
    QImage m_composed; // the image over the back colour
    qint64 m_composedKey = 0;
    QColor m_composedBackdrop;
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
