// What is at a path or behind a descriptor, without following a final link, and whether two
// names are one file.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel::platform {

enum class path_type { none, file, folder, link, other };

// What `path` itself is: a link is a link, not what it points to (on Windows, any reparse
// point). Nothing there is `none`, not an error. False with errno set when it cannot be told.
bool type_at(const std::string& path, path_type& type);

// Whether `path` names a folder, following links.
bool is_folder(const std::string& path);

// Whether anything is at `path`, following links; errno says why not.
bool exists(const std::string& path);

// 0 when a new file can be made in `folder`, else the errno value that says why not.
int folder_takes_files(const std::string& folder);

struct open_file_info {
    path_type type = path_type::other;
    std::uint64_t size = 0; // of a regular file
};

// The type and size of what `fd` has open. False with errno set.
bool info_of(int fd, open_file_info& info);

// Whether `path` is the file open as `fd`; false when either cannot be looked at.
bool same_file(const std::string& path, int fd);

// Whether the two paths name one file; false when either cannot be looked at.
bool same_file(const std::string& a, const std::string& b);

} // namespace kestrel::platform
