// The fonts a program ships in a folder beside itself, for systems without the ones its
// records and layout are measured in (Windows has no Liberation or DejaVu).
#pragma once

#include <QString>

namespace kestrel {

// Adds every .ttf and .otf file of the folder to the application's fonts and returns how many
// Qt took; a missing folder or a file Qt cannot read is skipped. Needs a QGuiApplication.
int add_fonts_in(const QString& folder);

// The same for the folder "fonts" beside the program, which only a Windows install has.
int add_shipped_fonts();

} // namespace kestrel
