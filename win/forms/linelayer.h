#pragma once

#include <QWidget>

#include <vector>

namespace forms {

class Line;

// A see-through widget over a container's surface that paints its Lines in
// the order they were created. Mouse presses pass through it.
class LineLayer : public QWidget {
public:
    explicit LineLayer(QWidget& surface);

    void add(const Line& line);
    void remove(const Line& line);
    // Asks for a repaint where the line can be seen as it is now: call it
    // before and after anything that changes how a line looks.
    void damage(const Line& line);
    // Asks for one repaint over where a moved line was (its bounds then)
    // and where it is: a line turned by a step costs little more than the
    // two places, as one rectangle instead of two.
    void moved(const Line& line, const QRectF& was);

    const std::vector<const Line*>& lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<const Line*> m_lines;
};

}
