// The fonts of a run's records, each embedded from a program built once for the glyphs it
// needs, printable ASCII's and most often no other, where QPdfWriter would rebuild every
// glyph's outline and search the whole character map again for every document.
#pragma once

#include <QByteArray>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QPdfEnginePrivate;

namespace kestrel::record_paint {

// A PDF object to write: its number and its body (dictionary, and stream if any).
using pdf_object = std::pair<int, QByteArray>;

class shared_fonts {
public:
    shared_fonts();
    shared_fonts(const shared_fonts&) = delete;
    shared_fonts& operator=(const shared_fonts&) = delete;
    ~shared_fonts();

    // Takes from the engine the fonts of its document that it can embed itself, and gives
    // the objects that embed them; a font it cannot (a glyph no character maps to, a face
    // without a file or a Unicode map) is left to the engine. Call once the last text is
    // drawn, before the painter ends. Safe from several threads at once.
    std::vector<pdf_object> take(QPdfEnginePrivate& engine);

private:
    struct face;
    std::mutex m_;
    std::map<QByteArray, std::unique_ptr<face>> faces_;
};

} // namespace kestrel::record_paint
