/*
 * Registers the .ttf and .otf files of a folder with Qt for this process and counts those
 * accepted.
 */
#include "kestrel/shipped_fonts.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace kestrel {

int add_fonts_in(const QString& folder) {
    const QDir dir(folder);
    int added = 0;
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                            QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        // Qt returns -1 for a file it cannot load; such a file is skipped uncounted.
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0) {
            ++added;
        }
    }
    return added;
}

// Needs the application object to exist, since the path comes from it.
int add_shipped_fonts() {
    return add_fonts_in(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
}

} // namespace kestrel
