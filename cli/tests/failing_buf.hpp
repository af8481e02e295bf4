// Input that serves its text and then fails as a device does, for read errors part-way.
#pragma once

#include <algorithm>
#include <cerrno>
#include <streambuf>
#include <string>
#include <system_error>

namespace kestrel::cli {

class failing_buf final : public std::streambuf {
public:
    explicit failing_buf(std::string text) : text_(std::move(text)) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (at_ == text_.size()) {
            throw std::system_error(EIO, std::generic_category());
        }
        const std::size_t k = std::min(text_.size() - at_, static_cast<std::size_t>(n));
        text_.copy(s, k, at_);
        at_ += k;
        return static_cast<std::streamsize>(k);
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

} // namespace kestrel::cli
