#include "pdf_tools.hpp"

// Where programs are not run through fork and exec, and poppler's tools are not installed
// (Windows): every run fails, and the tests that need one skip themselves.
namespace kestrel::pdf_tools {

bool can_run() {
    return false;
}

std::string run(const std::vector<std::string>& /*command*/, int& status) {
    status = -1;
    return {};
}

} // namespace kestrel::pdf_tools
