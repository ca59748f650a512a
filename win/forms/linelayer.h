#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

namespace forms {

class Line;

// A see-through widget over a container's surface that paints its Lines in
// the order they were created. Mouse presses pass through it.
//
// A moved line is repainted where it was shown and where it is now, once per
// batch of changes: the ends of a line are set one by one (X1, Y1, X2, Y2),
// and repainting after each would also repaint the boxes of the half-moved
// line in between. The batch closes in an event posted at its first change,
// which Qt delivers before the (low priority) repaint request.
class LineLayer : public QWidget {
public:
    explicit LineLayer(QWidget& surface);

    void add(const Line& line);
    void remove(const Line& line);
    // Call before anything that changes how a line looks.
    void lineChanging(const Line& line);

    const std::vector<const Line*>& lines() const { return m_lines; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line changed since the last batch closed, and the places in pixels
    // where it may still be seen: where it was before its first change, and
    // where it was whenever it was painted since.
    struct Moved {
        const Line* line;
        std::vector<QRect> shown;
    };

    void closeBatch();

    std::vector<const Line*> m_lines;
    std::vector<Moved> m_moved;
    bool m_closePosted = false;
};

}
