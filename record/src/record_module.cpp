// The record module's entry point: starts Qt without a display the first time a record is
// written, then paints and writes records on the callers' threads.
#include "font_coverage.hpp"
#include "kestrel/record_pdf.hpp"
#include "kestrel/record_writer.hpp"
#include "kestrel/safe_file.hpp"
#include "kestrel/shared_module.hpp"
#include "kestrel/shipped_fonts.hpp"
#include "picture_encoding.hpp"
#include "site_record.hpp"
#ifdef KESTREL_OWN_FONTS
#include "own_fonts.hpp"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Qt's own diagnostics would land in the middle of a command's output.
void quiet_messages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    }
}

#ifdef KESTREL_OWN_FONTS_CONF
// Calls `f` with each text of the record: all that it prints beside its own wording.
template <typename F> void each_text(const kestrel::record_data& d, const F& f) {
    for (const std::string* s : {&d.site,
                                 &d.timestamp,
                                 &d.program_version,
                                 &d.program_build,
                                 &d.public_text,
                                 &d.occupational_text,
                                 &d.public_verdict,
                                 &d.occupational_verdict,
                                 &d.eirp_typed,
                                 &d.assessor,
                                 &d.organisation,
                                 &d.digest,
                                 &d.metadata,
                                 &d.conventions.decimal_separator,
                                 &d.conventions.group_separator,
                                 &d.conventions.minus_sign,
                                 &d.conventions.nan_text,
                                 &d.conventions.infinity_text,
                                 &d.conventions.negative_infinity_text,
                                 &d.basis.formula1,
                                 &d.basis.formula2,
                                 &d.site_ref.public_verdict,
                                 &d.site_ref.occupational_verdict,
                                 &d.site_ref.source,
                                 &d.site_ref.site_record}) {
        f(*s);
    }
    for (const kestrel::record_input& e : d.entries) {
        for (const std::string* s : {&e.symbol, &e.description, &e.unit, &e.typed}) {
            f(*s);
        }
    }
    if (d.eirp_from) {
        for (const std::string* s :
             {&d.eirp_from->power_typed, &d.eirp_from->gain_typed, &d.eirp_from->loss_typed}) {
            f(*s);
        }
    }
    for (const auto* list : {&d.notes, &d.ignored, &d.adjustments}) {
        for (const std::string& s : *list) {
            f(s);
        }
    }
    for (const auto* list : {&d.fields, &d.basis.terms}) {
        for (const kestrel::record_field& field : *list) {
            f(field.name);
            f(field.value);
        }
    }
}

// Where the record's faces hold every character of its texts, fontconfig starts with them
// alone (the configuration beside the module), rather than reading the system's whole
// configuration and every installed font for a process that writes this one record. Each
// character is set in the same face either way: the first of the record's families that
// has it, in its regular and in its bold style. A record that needs any other font, or a
// configuration of the user's own, starts with the system's. Before Qt starts: fontconfig
// reads its configuration's name from the environment.
void choose_fonts_for(const kestrel::record_data& d) {
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        return;
    }
    const std::string module = kestrel::platform::loaded_module_file(
        kestrel::record_module_stem + std::string(kestrel::platform::module_suffix));
    if (module.empty()) {
        return;
    }
    const QString conf = QFileInfo(QFileInfo(QFile::decodeName(module.c_str())).canonicalFilePath())
                             .dir()
                             .filePath(QStringLiteral(KESTREL_OWN_FONTS_CONF));
    // Regular and bold of each family, in the order the record asks for them.
    const char* const faces[] = {KESTREL_OWN_FONT_FILES};
    std::vector<std::vector<bool>> maps;
    for (const char* face : faces) {
        maps.push_back(kestrel::record_paint::mapped_characters(QString::fromUtf8(face)));
        if (maps.back().empty()) {
            return;
        }
    }
    if (!QFileInfo(conf).isFile()) {
        return;
    }
    const auto in_style = [&](char32_t c, std::size_t style) {
        for (std::size_t face = style; face < maps.size(); face += 2) {
            if (maps[face][c]) {
                return true;
            }
        }
        return false;
    };
    bool enough = true;
    each_text(d, [&](const std::string& text) {
        if (!enough ||
            std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            return; // printable ASCII is in every face
        }
        for (const char32_t c : QString::fromStdString(text).toUcs4()) {
            const auto category = QChar::category(c);
            if (category == QChar::Other_Control) {
                continue; // never drawn: the page takes line breaks and tabs for spaces
            }
            if (c > 0xFFFF || !in_style(c, 0) || !in_style(c, 1)) {
                enough = false;
                return;
            }
        }
    });
    if (enough) {
        qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    }
}
#endif

// The application lives on a thread of its own that never ends, so that it outlives
// whichever caller came first (a batch's worker threads end before the process does). It is
// never destroyed: the process ends with it. Started with a record when the program writes
// that one only.
bool start_application(std::string& error, const kestrel::record_data* lone) {
    static std::once_flag once;
    static bool usable = false;
    std::call_once(once, [lone] {
        if (QCoreApplication::instance() != nullptr) {
            usable = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
            return;
        }
        qInstallMessageHandler(quiet_messages);
#ifdef KESTREL_OWN_FONTS_CONF
        if (lone != nullptr) {
            choose_fonts_for(*lone);
        }
#else
        static_cast<void>(lone);
#endif
        // Qt sets the process's C locale from the environment; the program that loads the
        // module keeps the one it had, so that its own number texts do not change.
        const char* locale = std::setlocale(LC_ALL, nullptr);
        const std::string saved = locale != nullptr ? locale : "C";
        std::mutex m;
        std::condition_variable started;
        bool done = false;
        std::thread([&] {
            static int argc = 3;
            static char name[] = "kestrel-record";
            static char platform_option[] = "-platform";
            static char platform[] = "offscreen"; // no display needed, whatever the environment
            static char* argv[] = {name, platform_option, platform, nullptr};
            new QGuiApplication(argc, argv);
            std::setlocale(LC_ALL, saved.c_str());
            kestrel::add_shipped_fonts();
            kestrel::record_paint::touch_jpeg_library();
            {
                // Notified under the lock: once it is released the waiting thread may return
                // and take the condition variable with it.
                const std::lock_guard lock(m);
                usable = true;
                done = true;
                started.notify_one();
            }
            std::mutex idle;
            std::condition_variable never;
            std::unique_lock wait(idle);
            never.wait(wait, [] { return false; });
        }).detach();
        std::unique_lock lock(m);
        started.wait(lock, [&] { return done; });
        // The same for the thread that started it, which lives to the end too and need not
        // encode a picture itself (a batch's reading thread writes records).
        kestrel::record_paint::touch_jpeg_library();
    });
    if (!usable) {
        error = "the record module needs a Qt GUI application";
    }
    return usable;
}

// The pictures of a folder, read at its first record: the sketches belong to the program
// and do not change while it runs, and a batch would otherwise read them for every row.
std::shared_ptr<const kestrel::record_pictures> pictures_in(const QString& folder) {
    static std::mutex m;
    static std::map<QString, std::shared_ptr<const kestrel::record_pictures>> read;
    const std::lock_guard lock(m);
    auto& entry = read[folder];
    if (!entry) {
        entry =
            std::make_shared<const kestrel::record_pictures>(kestrel::read_record_pictures(folder));
    }
    return entry;
}

void copy_message(const std::string& text, char* out, std::size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    std::size_t n = std::min(text.size(), size - 1);
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0U) == 0x80U) {
        --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The size a kind of record's data has in this build; 0 for a kind it does not know.
std::size_t size_of_kind(int kind) {
    switch (kind) {
    case kestrel::record_kind_transmitter:
        return sizeof(kestrel::record_data);
    case kestrel::record_kind_site:
        return sizeof(kestrel::site_record_data);
    default:
        return 0;
    }
}

} // namespace

extern "C" KESTREL_MODULE_EXPORT int kestrel_record_write(int abi_version, int kind,
                                                          std::size_t data_size, const void* data,
                                                          const char* path, const char* picture_dir,
                                                          int overwrite, char* error,
                                                          std::size_t error_size) {
    if (abi_version != kestrel::record_abi_version || size_of_kind(kind) == 0 ||
        data_size != size_of_kind(kind)) {
        copy_message("the record module belongs to another build of Kestrel", error, error_size);
        return 2;
    }
    // Started by the check at load, which the program makes before it starts any threads
    // of its own; for a program that writes one record, by that record's write, on the one
    // thread it has.
    if (data == nullptr && overwrite == kestrel::record_check_lone) {
        return 0;
    }
    std::string problem;
    if (!start_application(problem, kind == kestrel::record_kind_transmitter
                                        ? static_cast<const kestrel::record_data*>(data)
                                        : nullptr)) {
        copy_message(problem, error, error_size);
        return 1;
    }
    if (data == nullptr) {
        return 0;
    }
    if (path == nullptr || picture_dir == nullptr) {
        copy_message("no file name for the record", error, error_size);
        return 1;
    }
    // The path's bytes as they came: a name that is not UTF-8 would not survive a QString.
    QStringList undrawn;
    const kestrel::record_pictures& run = *pictures_in(QFile::decodeName(picture_dir));
    const QByteArray pdf =
        kind == kestrel::record_kind_site
            ? kestrel::site_record_pdf(*static_cast<const kestrel::site_record_data*>(data), run,
                                       undrawn)
            : kestrel::record_pdf(*static_cast<const kestrel::record_data*>(data), run, undrawn);
    std::string reason;
    if (pdf.isEmpty()) {
        reason = std::string(path) + ": the record could not be painted";
    } else if (kestrel::write_file_safely(
                   path, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                   overwrite != 0, reason)) {
        copy_message(undrawn.join(QLatin1Char('\n')).toStdString(), error, error_size);
        return 0;
    }
    copy_message(reason, error, error_size);
    return 1;
}
