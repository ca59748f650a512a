#include "soundtheme.h"

#include <QCoreApplication>

#include <canberra.h>

#include <chrono>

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

namespace {

    // Every sound of ours carries this id, so all of them can be stopped at once.
    constexpr uint32_t soundid = 1;

}

// Stops what still plays and waits until the driver's player threads have
// finished with it: destroying the context unloads the driver, and a thread
// still inside it would crash the program on its way out.
SoundTheme::~SoundTheme()
{
    if (!m_context)
        return;
    ca_context_cancel(m_context, soundid);
    std::unique_lock lock(m_mutex);
    if (!m_done.wait_for(lock, std::chrono::seconds(2), [this] { return m_playing == 0; }))
        return; // a driver that never reports the end: leaving the context is safer than unloading it
    lock.unlock();
    ca_context_destroy(m_context);
}

void SoundTheme::finished(ca_context*, uint32_t, int, void* theme)
{
    auto* self = static_cast<SoundTheme*>(theme);
    std::lock_guard lock(self->m_mutex);
    --self->m_playing;
    self->m_done.notify_all();
}

bool SoundTheme::play(const QString& event)
{
    if (!m_context)
        return false;
    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS)
        return false;
    const QByteArray id = event.toUtf8();
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, id.constData());
    // Counted before it starts: the driver may report the end at once.
    {
        std::lock_guard lock(m_mutex);
        ++m_playing;
    }
    // The driver is opened on the first play, and again after it failed,
    // so a sound server started later is found.
    const bool started
        = ca_context_play_full(m_context, soundid, properties, &SoundTheme::finished, this) == CA_SUCCESS;
    ca_proplist_destroy(properties);
    if (!started) {
        std::lock_guard lock(m_mutex);
        --m_playing;
    }
    return started;
}

}
