#pragma once

// Sets TZ for the life of the guard and puts the old value back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace clocksetter_test {

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const std::string& zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        use(zone);
    }
    ~TimeZoneGuard()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

    void use(const std::string& zone)
    {
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

}
