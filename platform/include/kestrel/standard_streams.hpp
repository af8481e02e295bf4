// Standard input, output and error as descriptors the program can rely on.
#pragma once

namespace kestrel::platform {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// A standard descriptor the caller closed gets a stand-in that fails as the closed one
// would, so that no file opened later takes its number and receives the output or feeds
// the input; all three carry bytes as they are, with no newline translation.
void prepare_standard_streams();

// Whether `fd` is a terminal (a console on Windows).
bool is_terminal(int fd);

} // namespace kestrel::platform
