#include "fontsetup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace forms {

FontSetUp::FontSetUp()
{
    try {
        // What the first face asked for would read: the configuration and
        // the caches of every installed face. Fontconfig keeps it for the
        // process; asked again, it answers at once.
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first face asked for reads it, as ever.
    }
}

FontSetUp::~FontSetUp() { wait(); }

void FontSetUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

}
