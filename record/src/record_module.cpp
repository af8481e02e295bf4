// The record module's entry point: starts Qt without a display the first time a record is
// written, then paints and writes records on the callers' threads.
#include "kestrel/record_pdf.hpp"
#include "kestrel/record_writer.hpp"
#include "kestrel/safe_file.hpp"
#include "kestrel/shared_module.hpp"
#include "kestrel/shipped_fonts.hpp"
#include "site_record.hpp"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Qt's own diagnostics would land in the middle of a command's output.
void quiet_messages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    }
}

// The application lives on a thread of its own that never ends, so that it outlives
// whichever caller came first (a batch's worker threads end before the process does). It is
// never destroyed: the process ends with it.
bool start_application(std::string& error) {
    static std::once_flag once;
    static bool usable = false;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr) {
            usable = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
            return;
        }
        qInstallMessageHandler(quiet_messages);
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
            {
                // PDF/A records load the JPEG plugin, whose library keeps thread-local data;
                // LeakSanitizer's exit check crashes on such a block of a thread that never
                // touched it, as this one, which lives to the end, would not: touch it here.
                QBuffer jpeg;
                jpeg.open(QIODevice::WriteOnly);
                QImage(8, 8, QImage::Format_RGB32).save(&jpeg, "JPG");
            }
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
    // of its own.
    std::string problem;
    if (!start_application(problem)) {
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
