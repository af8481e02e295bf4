// What the program sets up around its window: the names the desktop shows, and the logo.
#pragma once

#include <QIcon>

namespace kestrel {

// Before the application object exists: the names task bars, window lists and settings
// show, and the desktop file that ties the window to its menu entry.
void describe_application();

// The logo at every size compiled in, as raw pixels. The pictures are made when one is first
// asked for; until then only their headers have been read.
QIcon logo_icon();

} // namespace kestrel
