// UTF-8 names to and from the wide strings of the Windows API.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace kestrel::platform::detail {

// Empty for text that is not valid UTF-8, as for an empty one.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view text);

// errno's value for the thread's last Windows error, for the messages the other branch gives.
int errno_from_last_error();

} // namespace kestrel::platform::detail
#endif
