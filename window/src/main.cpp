#include "application.hpp"
#include "form1.hpp"
#include "kestrel/shipped_fonts.hpp"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view help_text =
    "Usage: kestrel [--help | --version]\n"
    "\n"
    "Opens the Kestrel calculator window: the EIRP thresholds, in W, below which a transmitter\n"
    "installation is compliant at the assessment location under the conservative approach of\n"
    "ITU-T K.52 with the ICNIRP limits, for the general public and for occupational exposure.\n"
    "\n"
    "The window shows the category pictures acc1.bmp, acc2.bmp, acc3.bmp, acc4a.bmp, dir1.bmp\n"
    "and dir2.bmp from its working directory; the installed kestrel command and the menu entry\n"
    "start it in the folder that holds them. Any other argument is ignored.\n"
    "\n"
    "  --help        this help\n"
    "  --version     the version\n"
    "\n"
    "The same calculation on the command line, and for many sites at once: kestrel-eirp.\n";

constexpr std::string_view version_text = "kestrel " KESTREL_VERSION "\n";

// Answers without Qt, so that it needs no display; a lost answer is a failure.
int print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kestrel: cannot write output: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

bool given(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (given(argc, argv, "--help")) {
        return print(help_text);
    }
    if (given(argc, argv, "--version")) {
        return print(version_text);
    }
    // Task bars and window lists show Kestrel and its logo; the desktop file name ties the
    // window to its menu entry. The window's title stays its own.
    kestrel::describe_application();
    // The platform's own style, as the desktop draws it; other arguments are not read.
    QApplication app(argc, argv);
    kestrel::add_shipped_fonts();
    kestrel::Form1 window;
    // The icon comes once the native window is made and before it is shown: a window that is
    // being made gets the application's icon twice, every size converted and sent each time.
    window.winId();
    QApplication::setWindowIcon(kestrel::logo_icon());
    window.show();
    QApplication::exec();
    return 0;
}
