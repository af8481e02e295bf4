#include "page_style.hpp"

namespace kestrel::record_paint {

QFont font(double points, bool bold) {
    QFont f;
    // DejaVu Sans carries what Liberation Sans lacks, such as the narrow no-break space
    // some locales group digits with.
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace kestrel::record_paint
