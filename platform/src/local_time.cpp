#include "kestrel/local_time.hpp"

#include <time.h>

namespace kestrel::platform {

#ifdef _WIN32
bool local_time(std::time_t when, std::tm& local, long& offset_seconds) {
    if (::localtime_s(&local, &when) != 0) {
        return false;
    }
    // Windows' tm has no offset field: the local fields read back as if they were UTC.
    std::tm copy = local;
    const std::time_t as_utc = ::_mkgmtime(&copy);
    if (as_utc == static_cast<std::time_t>(-1)) {
        return false;
    }
    offset_seconds = static_cast<long>(as_utc - when);
    return true;
}

void reread_time_zone() {
    ::_tzset();
}
#else
bool local_time(std::time_t when, std::tm& local, long& offset_seconds) {
    if (::localtime_r(&when, &local) == nullptr) {
        return false;
    }
    offset_seconds = local.tm_gmtoff;
    return true;
}

void reread_time_zone() {
    ::tzset();
}
#endif

} // namespace kestrel::platform
