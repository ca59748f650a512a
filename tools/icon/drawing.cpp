/*
 * Turns SVG text into a list of shapes with geometry and paint, or into a reason for refusing it.
 * One XML reader moves forward through the text: an outer loop finds the root element, the root's
 * children are walked in order, and each shape is built from the attributes of the element the
 * reader stands on. The helpers share that position, so attributes have to be read before the
 * reader moves on. A failed check throws, and the entry point turns that into an error result, so
 * the caller gets no half-read drawing.
 */
#include "drawing.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace icon {
namespace {

    const QSet<QString> paintAttributes { "fill", "stroke", "stroke-width", "stroke-linecap" };

    // Thrown only inside this file and turned into a ParseResult at its edge:
    // it keeps the many small checks below readable.
    struct Refusal {
        QString reason;
    };

    // One Reader serves one text: read() uses up the stream, so a second call would find no root
    // element.
    class Reader {
    public:
        explicit Reader(const QByteArray& text)
            : m_xml(text)
        {
        }

        Drawing read()
        {
            bool seenRoot = false;
            Drawing drawing;
            // Keeps going after readRoot() has consumed the closing svg tag, so that malformed
            // text behind the root is noticed too.
            while (!m_xml.atEnd()) {
                const auto token = m_xml.readNext();
                if (token == QXmlStreamReader::DTD)
                    refuse("document type declarations are not accepted");
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (seenRoot)
                    refuse("more than one root element");
                seenRoot = true;
                if (m_xml.name() != u"svg")
                    refuse(QString("the root element is <%1>, not <svg>").arg(m_xml.name()));
                drawing = readRoot();
            }
            // Comes before the error check, so empty text is reported as lacking an svg element
            // and not with the XML reader's own message.
            if (!seenRoot)
                refuse("no <svg> element");
            // readNextStartElement() returns false on broken XML as well as at an end tag, so
            // readRoot() returns normally from a text that is cut off. This check keeps those
            // partial shapes from being returned.
            if (m_xml.hasError())
                refuse(m_xml.errorString());
            return drawing;
        }

    private:
        [[noreturn]] void refuse(const QString& reason) const
        {
            // The line is where the reader stands now, which for a tag spread over several lines
            // need not be the line of the attribute at fault. The reason is inserted last, so a
            // "%1" quoted from the input stays as it is.
            throw Refusal { QString("line %1: %2").arg(m_xml.lineNumber()).arg(reason) };
        }

        // Looks at names only; values are checked when they are read. The reader reports xmlns
        // declarations separately from attributes, so they need no entry in the sets.
        void checkAttributes(const QSet<QString>& allowed)
        {
            for (const auto& attribute : m_xml.attributes()) {
                const QString name = attribute.qualifiedName().toString();
                if (!allowed.contains(name) && name != "id")
                    refuse(QString("unsupported attribute %1 on <%2>").arg(name, m_xml.name()));
            }
        }

        // Apart from outer spaces the whole text must be the number: " 2.5 " gives 2.5, while
        // "2px", "50%" and an empty value are refused.
        double number(const QString& text, const QString& what) const
        {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            if (!ok)
                refuse(QString("%1 is not a plain number: \"%2\"").arg(what, text));
            return value;
        }

        // The fallback stands in for a missing attribute only; one that is present but malformed
        // is refused.
        double attribute(const char* name, double fallback = 0.0) const
        {
            const auto attributes = m_xml.attributes();
            if (!attributes.hasAttribute(name))
                return fallback;
            return number(attributes.value(name).toString(), name);
        }

        double length(const char* name, double fallback = 0.0) const
        {
            const double value = attribute(name, fallback);
            if (value < 0)
                refuse(QString("%1 is negative").arg(name));
            return value;
        }

        // An empty result means "do not paint" and comes from the word none, or from an empty
        // fallback when the attribute is missing.
        std::optional<QColor> colour(const char* name, std::optional<QColor> fallback) const
        {
            const auto attributes = m_xml.attributes();
            if (!attributes.hasAttribute(name))
                return fallback;
            const QString text = attributes.value(name).toString().trimmed();
            if (text == "none")
                return std::nullopt;
            const QColor value = QColor::fromString(text);
            if (!value.isValid())
                refuse(QString("%1 is not a colour: \"%2\"").arg(name, text));
            return value;
        }

        Paint paint() const
        {
            Paint paint;
            paint.fill = colour("fill", QColor(Qt::black));
            paint.stroke = colour("stroke", std::nullopt);
            paint.strokeWidth = length("stroke-width", 1.0);
            const auto cap = m_xml.attributes().value("stroke-linecap");
            if (cap.isNull() || cap == u"butt")
                paint.cap = LineCap::Butt;
            else if (cap == u"round")
                paint.cap = LineCap::Round;
            else if (cap == u"square")
                paint.cap = LineCap::Square;
            else
                refuse(QString("unknown stroke-linecap \"%1\"").arg(cap));
            return paint;
        }

        QRectF viewBox() const
        {
            const auto attributes = m_xml.attributes();
            if (attributes.hasAttribute("viewBox")) {
                // Commas and spaces both separate, alone or mixed, so "0,0 32, 32" gives four
                // parts. Trimming first avoids an empty part at either end.
                static const QRegularExpression separators("[\\s,]+");
                const QStringList parts = attributes.value("viewBox").toString().trimmed().split(separators);
                if (parts.size() != 4)
                    refuse("viewBox needs four numbers");
                const QRectF box(number(parts[0], "viewBox"), number(parts[1], "viewBox"),
                    number(parts[2], "viewBox"), number(parts[3], "viewBox"));
                if (box.width() <= 0 || box.height() <= 0)
                    refuse("viewBox has no area");
                return box;
            }
            // Reached only without a viewBox; otherwise width and height are ignored, whatever
            // their values. A missing side counts as 0 and fails the area check below.
            const QRectF box(0, 0, length("width"), length("height"));
            if (box.width() <= 0 || box.height() <= 0)
                refuse("<svg> needs a viewBox or a width and a height");
            return box;
        }

        Drawing readRoot()
        {
            checkAttributes({ "width", "height", "viewBox", "version" });
            Drawing drawing;
            // Has to be read before the loop, which moves the reader off the root's attributes.
            drawing.viewBox = viewBox();
            // Each pass must leave the reader on the end tag of the child it handled. The next
            // call then finds the following sibling, or returns false at the root's own end tag.
            while (m_xml.readNextStartElement()) {
                const auto name = m_xml.name();
                if (name == u"title" || name == u"desc") {
                    skipText();
                    continue;
                }
                drawing.shapes.push_back(readShape());
            }
            return drawing;
        }

        Shape readShape()
        {
            const auto name = m_xml.name();
            Shape shape;
            if (name == u"rect") {
                checkAttributes(paintAttributes + QSet<QString> { "x", "y", "width", "height", "rx", "ry" });
                Rect rect { attribute("x"), attribute("y"), length("width"), length("height"), 0, 0 };
                const auto attributes = m_xml.attributes();
                // A radius that is missing takes the other one's value: ry="3" alone gives 3 and
                // 3, rx="2" alone gives 2 and 2, and with neither both are 0. rx is settled first
                // because ry falls back on it.
                rect.rx = length("rx", attributes.hasAttribute("ry") ? length("ry") : 0.0);
                rect.ry = length("ry", rect.rx);
                shape.geometry = rect;
            } else if (name == u"circle") {
                checkAttributes(paintAttributes + QSet<QString> { "cx", "cy", "r" });
                shape.geometry = Circle { attribute("cx"), attribute("cy"), length("r") };
            } else if (name == u"line") {
                checkAttributes(paintAttributes + QSet<QString> { "x1", "y1", "x2", "y2" });
                shape.geometry = Line { attribute("x1"), attribute("y1"), attribute("x2"), attribute("y2") };
            } else {
                refuse(QString("unsupported element <%1>").arg(name));
            }
            shape.paint = paint();
            // Also moves the reader to the shape's end tag, as the loop in readRoot() needs, so
            // paint() has to come first. Plain text inside a shape is passed over.
            if (m_xml.readNextStartElement())
                refuse(QString("<%1> inside a shape").arg(m_xml.name()));
            return shape;
        }

        void skipText()
        {
            // Stops on the element's end tag. A child element inside a title or desc counts as an
            // error and refuses the drawing.
            m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                refuse(m_xml.errorString());
        }

        QXmlStreamReader m_xml;
    };

} // namespace

// Exactly one half of the result is filled in: the drawing, or the reason. Only Refusal is caught,
// so other exceptions, such as running out of memory, reach the caller.
ParseResult parseDrawing(const QByteArray& svgText)
{
    try {
        return { Reader(svgText).read(), {} };
    } catch (const Refusal& refusal) {
        return { std::nullopt, refusal.reason };
    }
}

} // namespace icon
