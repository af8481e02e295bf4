// The local time of a moment and its offset from UTC, in the zone the environment sets.
#pragma once

#include <ctime>

namespace kestrel::platform {

// The local time at `when` and its offset east of UTC in seconds. False when the system
// cannot convert `when`.
bool local_time(std::time_t when, std::tm& local, long& offset_seconds);

// Reads TZ again, after it was changed.
void reread_time_zone();

} // namespace kestrel::platform
