#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct ca_context;

namespace forms {

// The desktop's sound theme, through libcanberra: events by their freedesktop
// sound names ("bell", "alarm-clock-elapsed"), played on the sound server, or
// on the sound device (ALSA) where no server answers. Playing goes on in the
// background.
class SoundTheme {
public:
    SoundTheme();
    ~SoundTheme();
    SoundTheme(const SoundTheme&) = delete;
    SoundTheme& operator=(const SoundTheme&) = delete;

    // Starts playing the event's sound; false when it cannot be played: no
    // sound server or device answers, or the theme has no such sound.
    bool play(const QString& event);

    // The theme the sounds come from: the desktop's (XSETTINGS
    // Net/SoundThemeName), else "freedesktop".
    const QString& themeName() const { return m_themeName; }

private:
    struct Playing;
    static void finished(ca_context*, uint32_t id, int error, void* playing);

    ca_context* m_context = nullptr;
    // Sounds started and not yet finished, as the driver's player threads
    // report them; apart from the theme, so that a report that comes late
    // never reaches a theme that is gone.
    std::unique_ptr<Playing> m_playing;
    bool m_played = false;
    QString m_themeName;
};

}
