// The encodings a batch reads: UTF-8, and the Windows-1252 ("ANSI") that spreadsheets save
// in western locales, decoded to UTF-8 as it is read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kestrel::cli {

enum class text_encoding { utf8, windows_1252 };

// "utf-8", "windows-1252", "cp1252", "latin-1", "iso-8859-1" and the like, in any case;
// nothing for another name. Latin-1 is read as Windows-1252, as browsers do: files called
// Latin-1 often hold the euro sign and the quotes Windows-1252 puts at 0x80 - 0x9F.
std::optional<text_encoding> encoding_named(std::string_view name);

// The byte offset of the first byte in `text` that is not part of well-formed UTF-8; nothing
// when all is. A sequence cut short at the very end counts only when `whole`.
std::optional<std::size_t> first_invalid_utf8(std::string_view text, bool whole = true);

// Appends the UTF-8 of Windows-1252 bytes.
void append_windows_1252(std::string& out, std::string_view bytes);

// Reads another stream buffer's Windows-1252 bytes as UTF-8.
class windows_1252_inbuf final : public std::streambuf {
public:
    explicit windows_1252_inbuf(std::streambuf& source) : source_(source) {}

protected:
    int_type underflow() override;

private:
    std::streambuf& source_;
    std::array<char, 4096> raw_{};
    std::string decoded_;
};

} // namespace kestrel::cli
