#pragma once

#include <QSize>

class QScreen;

namespace forms {

// A screen's size in twips (0 when there is none): the primary screen, or
// the one a form stands on (Form::screen).
class Screen {
public:
    Screen();
    explicit Screen(const QScreen* screen);

    float width() const;
    float height() const;

private:
    QSize m_pixels;
};

}
