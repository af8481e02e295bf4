// A scratch file for data kept only while the program runs.
#pragma once

#include <string>

namespace kestrel::platform {

// The folder for scratch files: TMPDIR, else /tmp; on Windows the system's (TMP, TEMP).
std::string temporary_folder();

// A new file in `folder`, open to read and write, that no other program finds by name and
// that goes when closed, or when the program ends however it ends. -1 with errno set.
int open_scratch_file(const std::string& folder, const std::string& prefix);

} // namespace kestrel::platform
