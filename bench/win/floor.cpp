// The floor under the window clock's tick: a bare Qt widget that paints the
// same kind of picture each second, and nothing else, with no forms layer
// between. The analog face (a light background, twelve numerals, eleven
// hand lines of the "Elegent" style, one 4 pixels wide) repaints only where
// the hands were and are; the digital one, the time in the readout's face,
// only where its text changed. real_cost.sh runs it beside the clock.
//
//   win_clock_floor [--digital]

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr double pixelsPerCm = 567.0 / 15.0;

class Face : public QWidget {
public:
    explicit Face(bool digital)
        : m_digital(digital)
    {
        setWindowTitle(QStringLiteral("floor"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_font = QFont(QStringLiteral("Liberation Serif"));
        m_font.setPixelSize(digital ? 60 : 18);
        resize(339, digital ? 80 : 388);
        place();
        arm();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        for (const QRect& rect : event->region()) {
            painter.setClipRect(rect);
            painter.fillRect(rect, QColor(0xF0, 0xF0, 0xF0));
            painter.setPen(Qt::black);
            painter.setFont(m_font);
            if (m_digital) {
                painter.drawText(QPointF(0, 60), m_text);
                continue;
            }
            for (int i = 1; i <= 12; ++i) {
                const double a = i * M_PI / 6;
                const QPointF at(centre().x() + 3 * pixelsPerCm * std::sin(a),
                    centre().y() - 3 * pixelsPerCm * std::cos(a));
                painter.drawText(
                    QRectF(at - QPointF(12, 12), QSizeF(24, 24)), Qt::AlignCenter, QString::number(i));
            }
            for (std::size_t i = 0; i < m_lines.size(); ++i) {
                QPen pen(i == 2 ? Qt::black : QColor(0x40, 0, 0x40));
                pen.setWidth(i == 2 ? 4 : 1);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                painter.drawLine(m_lines[i]);
            }
        }
    }

private:
    QPointF centre() const { return QPointF(width() / 2.0, 5 * pixelsPerCm); }

    void arm()
    {
        const int toNext = 1000 - QTime::currentTime().msec() + 5;
        QTimer::singleShot(toNext, Qt::PreciseTimer, this, [this] {
            place();
            arm();
        });
    }

    void place()
    {
        const QTime now = QTime::currentTime();
        if (m_digital) {
            const QString text = QLocale::c().toString(now, QStringLiteral(" hh:mm:ss AP"));
            const QFontMetricsF metrics(m_font);
            // The characters that changed, before and after.
            int first = 0;
            while (first < text.size() && first < m_text.size() && text[first] == m_text[first])
                ++first;
            const double left = metrics.horizontalAdvance(text.left(first));
            update(QRectF(left - 2, 0, width() - left + 2, height()).toAlignedRect());
            m_text = text;
            return;
        }
        const auto at = [&](double r, double a) {
            return QPointF(
                centre().x() + r * pixelsPerCm * std::sin(a), centre().y() - r * pixelsPerCm * std::cos(a));
        };
        const double s = now.second() * M_PI / 30;
        const double m = now.minute() * M_PI / 30;
        const double h = (now.hour() % 12) * M_PI / 6 + (now.minute() / 12) * M_PI / 30;
        const std::array<QLineF, 11> lines {
            QLineF(centre(), at(3, s)),
            QLineF(centre(), at(0.5, s + M_PI)),
            QLineF(at(0.5, s + M_PI), at(1, s + M_PI)),
            QLineF(at(1.75, m - M_PI / 30), centre()),
            QLineF(at(1.75, m + M_PI / 30), centre()),
            QLineF(at(1.75, m - M_PI / 30), at(2.8, m)),
            QLineF(at(1.75, m + M_PI / 30), at(2.8, m)),
            QLineF(at(1.2, h - M_PI / 18), centre()),
            QLineF(at(1.2, h + M_PI / 18), centre()),
            QLineF(at(1.2, h - M_PI / 18), at(2, h)),
            QLineF(at(1.2, h + M_PI / 18), at(2, h)),
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == m_lines[i])
                continue;
            const QRectF was = QRectF(m_lines[i].p1(), m_lines[i].p2()).normalized();
            const QRectF is = QRectF(lines[i].p1(), lines[i].p2()).normalized();
            update((was | is).adjusted(-4, -4, 4, 4).toAlignedRect());
            m_lines[i] = lines[i];
        }
    }

    bool m_digital;
    QFont m_font;
    QString m_text;
    std::array<QLineF, 11> m_lines {};
};

}

int main(int argc, char* argv[])
{
    // As the clock does: small damage goes through the X socket.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    const bool digital = argc > 1 && std::strcmp(argv[1], "--digital") == 0;
    Face face(digital);
    face.show();
    return QApplication::exec();
}
