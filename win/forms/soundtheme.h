#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct ca_context;

namespace forms {

// The desktop's sound theme, through libcanberra: events named as the
// freedesktop sound naming specification names them ("bell",
// "alarm-clock-elapsed"), played on the sound server, or on the sound device
// where no server runs. Playing goes on in the background.
class SoundTheme {
public:
    SoundTheme();
    ~SoundTheme();
    SoundTheme(const SoundTheme&) = delete;
    SoundTheme& operator=(const SoundTheme&) = delete;

    // Starts playing the event's sound; false when it cannot be played: no
    // sound server or device answers, or the theme has no such sound.
    bool play(const QString& event);

private:
    static void finished(ca_context*, uint32_t id, int error, void* theme);

    ca_context* m_context = nullptr;
    // Sounds started and not yet finished: their player threads run code of
    // the sound driver, which destroying the context unloads.
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_playing = 0;
};

}
