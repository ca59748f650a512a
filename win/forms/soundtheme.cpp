#include "soundtheme.h"

#include <QCoreApplication>

#include <canberra.h>

namespace forms {

SoundTheme::SoundTheme()
{
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return;
    }
    // The sound server shows the program's name with the sound.
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    if (!name.isEmpty())
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, name.constData(), nullptr);
}

// Destroying the context stops what it still plays.
SoundTheme::~SoundTheme()
{
    if (m_context)
        ca_context_destroy(m_context);
}

bool SoundTheme::play(const QString& event)
{
    if (!m_context)
        return false;
    const QByteArray id = event.toUtf8();
    // The driver is opened on the first play, and again after it failed,
    // so a sound server started later is found.
    return ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr) == CA_SUCCESS;
}

}
