#include "soundtheme.h"

#include "xsettings.h"

#include <QCoreApplication>

#include <canberra.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <type_traits>

namespace forms {

namespace {

    // libcanberra, opened at the first sound instead of at every start: the
    // library and the five it loads cost each start time before the first
    // frame. Never closed, like the context once a sound has played (see
    // ~SoundTheme).
    struct Canberra {
        decltype(&ca_context_create) context_create = nullptr;
        decltype(&ca_context_destroy) context_destroy = nullptr;
        decltype(&ca_context_change_props) context_change_props = nullptr;
        decltype(&ca_context_set_driver) context_set_driver = nullptr;
        decltype(&ca_context_play_full) context_play_full = nullptr;
        decltype(&ca_context_cancel) context_cancel = nullptr;
        decltype(&ca_proplist_create) proplist_create = nullptr;
        decltype(&ca_proplist_destroy) proplist_destroy = nullptr;
        decltype(&ca_proplist_sets) proplist_sets = nullptr;
        bool loaded = false;
    };

    const Canberra& canberra()
    {
        static const Canberra library = [] {
            Canberra found;
            void* handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return found;
            const auto bind = [handle](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
                return function != nullptr;
            };
            found.loaded = bind(found.context_create, "ca_context_create")
                && bind(found.context_destroy, "ca_context_destroy")
                && bind(found.context_change_props, "ca_context_change_props")
                && bind(found.context_set_driver, "ca_context_set_driver")
                && bind(found.context_play_full, "ca_context_play_full")
                && bind(found.context_cancel, "ca_context_cancel")
                && bind(found.proplist_create, "ca_proplist_create")
                && bind(found.proplist_destroy, "ca_proplist_destroy")
                && bind(found.proplist_sets, "ca_proplist_sets");
            return found;
        }();
        return library;
    }

}

struct SoundTheme::Playing {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

SoundTheme::SoundTheme()
    : m_playing(std::make_unique<Playing>())
{
    const Canberra& ca = canberra();
    if (!ca.loaded || ca.context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return;
    }
    // The sound server shows the program's name with the sound.
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    if (!name.isEmpty())
        ca.context_change_props(m_context, CA_PROP_APPLICATION_NAME, name.constData(), nullptr);
    // The desktop's theme, as its settings manager publishes it; else the
    // freedesktop theme, which every other theme falls back to.
    const QString desktop = desktopSetting("Net/SoundThemeName").value_or(QString()).trimmed();
    m_themeName = desktop.isEmpty() ? QStringLiteral("freedesktop") : desktop;
    ca.context_change_props(
        m_context, CA_PROP_CANBERRA_XDG_THEME_NAME, m_themeName.toUtf8().constData(), nullptr);
}

namespace {

    // Every sound of ours carries this id, so all of them can be stopped at once.
    constexpr uint32_t soundid = 1;

}

// Stops what still plays and waits for the driver's player threads to
// report. Once a sound has played the context is left as it is: destroying
// it unloads the driver, and a player thread still on its way out of the
// driver's code would then crash the program as it ends.
SoundTheme::~SoundTheme()
{
    if (!m_context)
        return;
    const Canberra& ca = canberra();
    ca.context_cancel(m_context, soundid);
    std::unique_lock lock(m_playing->mutex);
    if (!m_playing->done.wait_for(lock, std::chrono::seconds(2), [this] { return m_playing->count == 0; })) {
        // A driver that has not reported yet may still: its report needs this.
        lock.unlock();
        m_playing.release();
        return;
    }
    lock.unlock();
    if (!m_played)
        ca.context_destroy(m_context);
}

void SoundTheme::finished(ca_context*, uint32_t, int, void* playing)
{
    auto* state = static_cast<Playing*>(playing);
    std::lock_guard lock(state->mutex);
    --state->count;
    state->done.notify_all();
}

bool SoundTheme::play(const QString& event)
{
    if (!m_context)
        return false;
    const Canberra& ca = canberra();
    ca_proplist* properties = nullptr;
    if (ca.proplist_create(&properties) != CA_SUCCESS)
        return false;
    const QByteArray id = event.toUtf8();
    ca.proplist_sets(properties, CA_PROP_EVENT_ID, id.constData());
    // Counted before it starts: the driver may report the end at once.
    {
        std::lock_guard lock(m_playing->mutex);
        ++m_playing->count;
    }
    // The driver is opened on the first play, and again after it failed,
    // so a sound server started later is found. libcanberra tries only the
    // first driver it has (a sound server's), and a failed one leaves the
    // context closed: the sound device's own driver is tried next, before
    // the sound is given up, and the choice left to libcanberra again.
    const auto start = [&] {
        return ca.context_play_full(m_context, soundid, properties, &SoundTheme::finished, m_playing.get());
    };
    int result = start();
    if (result != CA_SUCCESS && result != CA_ERROR_NOTFOUND && !qEnvironmentVariableIsSet("CANBERRA_DRIVER")
        && ca.context_set_driver(m_context, "alsa") == CA_SUCCESS) {
        result = start();
        if (result != CA_SUCCESS)
            ca.context_set_driver(m_context, nullptr);
    }
    const bool started = result == CA_SUCCESS;
    ca.proplist_destroy(properties);
    if (!started) {
        std::lock_guard lock(m_playing->mutex);
        --m_playing->count;
    }
    m_played = m_played || started;
    return started;
}

}
