#include "style.h"

#include <QApplication>
#include <QIconEngine>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <memory>
#include <utility>

namespace forms {

namespace {

    // An icon made by a style when it is first used; until then nothing is
    // read. Once made, every question goes to it.
    class DeferredIcon : public QIconEngine {
    public:
        DeferredIcon(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
            : m_style(style)
            , m_which(which)
            , m_widget(widget)
        {
        }

        void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
        {
            // QIcon::paint has placed the rectangle by actualSize already:
            // filled with the icon's picture for it, as an icon of pictures
            // paints (asking QIcon::paint again would place it twice).
            const QPaintDevice* device = painter->device();
            const qreal ratio = device ? device->devicePixelRatioF() : qApp->devicePixelRatio();
            painter->drawPixmap(rect, icon().pixmap(rect.size(), ratio, mode, state));
        }
        QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
        {
            // The size of the picture the icon gives for `size` at a ratio
            // of 1 (QIcon::actualSize would scale by the screen's ratio
            // again, which QIcon has already done before asking here).
            const QPixmap picture = icon().pixmap(size, 1.0, mode, state);
            return picture.isNull() ? QSize() : picture.size();
        }
        QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
        {
            // At a ratio of 1 QIcon asks its engine for just this.
            return icon().pixmap(size, 1.0, mode, state);
        }
        QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
        {
            // QIcon asks for `size` in device pixels of `scale`.
            if (!(scale > 1.0))
                return pixmap(size, mode, state);
            return icon().pixmap(size / scale, scale, mode, state);
        }
        QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
        {
            return icon().availableSizes(mode, state);
        }
        QString iconName() override { return icon().name(); }
        bool isNull() override { return icon().isNull(); }
        QString key() const override { return QStringLiteral("forms-deferred"); }
        QIconEngine* clone() const override { return new DeferredIcon(*this); }

    private:
        const QIcon& icon()
        {
            if (!m_made) {
                m_made = true;
                // The style it was asked of, or the application's if that
                // one has been replaced since.
                QStyle* style = m_style ? m_style.data() : QApplication::style();
                m_icon = style->standardIcon(m_which, nullptr, m_widget.data());
            }
            return m_icon;
        }

        QPointer<QStyle> m_style;
        QStyle::StandardPixmap m_which;
        QPointer<const QWidget> m_widget;
        bool m_made = false;
        QIcon m_icon;
    };

    class DeferredIconStyle : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;

        QIcon standardIcon(
            StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
        {
            // Asked by a menu bar as it is made, with nothing else to go by.
            if (which == SP_ToolBarHorizontalExtensionButton && !option
                && qobject_cast<const QMenuBar*>(widget))
                return QIcon(new DeferredIcon(baseStyle(), which, widget));
            return QProxyStyle::standardIcon(which, option, widget);
        }
    };

}

void installStyle()
{
    QStyle* chosen = QApplication::style();
    if (!chosen || dynamic_cast<DeferredIconStyle*>(chosen))
        return;
    // The proxy takes the chosen style over; the application then owns the
    // proxy, and no longer the style inside it.
    QApplication::setStyle(new DeferredIconStyle(chosen));
}

}
