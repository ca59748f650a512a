/*
 * Composes the failure line inside its own try block, because a second exception escaping this
 * noexcept function would end the program.
 */
#include "handler.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace forms {

void reportHandlerFailure(const char* event, const char* what) noexcept
{
    try {
        const QString program = QCoreApplication::applicationName();
        qCritical("%s%s%s event failed: %s", qPrintable(program), program.isEmpty() ? "" : ": ", event, what);
    } catch (...) {
        // Nothing is left to report with.
    }
}

}
