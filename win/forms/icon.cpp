/*
 * Gathers the usable pictures into one icon; with none usable, the icon stays null.
 */
#include "icon.h"

#include <QPixmap>

namespace forms {

QIcon pictureIcon(const QList<QImage>& pictures)
{
    QIcon icon;
    for (const QImage& picture : pictures) {
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}
