#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace forms {

// The desktop's settings as its settings manager publishes them on X
// (XSETTINGS: the _XSETTINGS_SETTINGS property of the owner of the
// _XSETTINGS_S<screen> selection).

// The text setting `name` in the settings' wire form; empty when it is not
// there, is not a text, or the data is malformed.
std::optional<QString> xsettingsText(const QByteArray& settings, const QByteArray& name);

// The text setting `name` of the desktop the program runs on; empty off X,
// without a settings manager, or when it has no such setting.
std::optional<QString> desktopSetting(const QByteArray& name);

}
