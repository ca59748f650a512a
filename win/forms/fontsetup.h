#pragma once

#include <thread>

namespace forms {

// Fontconfig reads its configuration and its font caches when a face is
// first asked for: several milliseconds on the way to a window's first
// frame, at a time when nothing else can go on. Made before the
// QApplication, a FontSetUp has that reading done on a thread of its own
// while Qt starts (its plugins, the display connection), which asks
// fontconfig nothing; the first face asked for then finds it done. wait()
// (or the destructor) waits for the thread; call it once the QApplication
// is made, before any face is asked for.
class FontSetUp {
public:
    FontSetUp();
    ~FontSetUp();
    FontSetUp(const FontSetUp&) = delete;
    FontSetUp& operator=(const FontSetUp&) = delete;

    void wait();

private:
    std::thread m_thread;
};

}
