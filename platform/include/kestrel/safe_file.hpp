// Writing a finished document so that a failure leaves nothing behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Writes `bytes` to `path` through a temporary file in the same folder, renamed into place
// once complete. Without `overwrite` an existing file (or link) is never replaced, even one
// that appears while writing. False with the reason in `error` on failure.
bool write_file_safely(const std::string& path, std::string_view bytes, bool overwrite,
                       std::string& error);

// The same for a document made in pieces, written one after another, so that it need not be
// joined first.
bool write_file_safely(const std::string& path, const std::vector<std::string>& pieces,
                       bool overwrite, std::string& error);

// The same for a document made while it is written: `next` gives each piece in turn, valid
// until it is called again, and false after the last. What `next` throws comes out here,
// the temporary file removed.
bool write_file_safely(const std::string& path, const std::function<bool(std::string_view&)>& next,
                       bool overwrite, std::string& error);

} // namespace kestrel
