#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace forms {

// A window icon from pictures drawn beforehand, one for each size title
// bars, task bars and switchers ask for (the platform is given every size
// when the window is made). Needs a running QGuiApplication.
QIcon pictureIcon(const QList<QImage>& pictures);

}
