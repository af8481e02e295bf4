# The set-up commands: `make test`, `make run`, `make install` and `make package`. Each installs
# what is missing first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
CLANG_BUILD ?= build-clang
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
PACKAGE_BUILD ?= build-package
WINDOWS_BUILD ?= build-windows
# Jobs for the Windows build (its cached dependencies take KESTREL_WINDOWS_JOBS, 8 by default).
WINDOWS_JOBS ?= 6
PREFIX ?= /usr/local
# Extra CMake options for the build directory, such as -DKESTREL_WERROR=ON.
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j$(JOBS)
MAKEFLAGS += --no-print-directory

.PHONY: all deps build test test-sanitize test-clang test-spreadsheet run install package lint
.PHONY: bench fuzz format windows
.PHONY: clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	@$(if $(CMAKE_FLAGS),cmake $(BUILD) $(CMAKE_FLAGS) >/dev/null)
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest $(CTEST_FLAGS)

$(SANITIZE_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON

test-sanitize: deps $(SANITIZE_BUILD)/CMakeCache.txt
	@cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ctest $(CTEST_FLAGS)

$(CLANG_BUILD)/CMakeCache.txt:
	@./scripts/install-deps.sh clang
	CXX=clang++-14 cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The same build and tests with clang 14.
test-clang: deps $(CLANG_BUILD)/CMakeCache.txt
	@$(if $(CMAKE_FLAGS),cmake $(CLANG_BUILD) $(CMAKE_FLAGS) >/dev/null)
	@cmake --build $(CLANG_BUILD) -j$(JOBS)
	cd $(CLANG_BUILD) && ctest $(CTEST_FLAGS)

# The batch's output and site summary opened by LibreOffice in German, French and English
# settings: every added number must read as the same number, every site name intact.
test-spreadsheet: build
	@./scripts/install-deps.sh spreadsheet
	python3 scripts/spreadsheet_roundtrip.py $(BUILD)/cli/kestrel-eirp $(BUILD)/spreadsheet

run: build
	@./scripts/run.sh $(BUILD)

# Into $(PREFIX), /usr/local unless given; usually as root: sudo make install.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, dist/kestrel_<version>_<architecture>.deb, built for /usr with all of
# Debian's hardening flags.
package: deps
	@./scripts/install-deps.sh package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS)
	@cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	rm -f dist/kestrel_*.deb
	cd $(PACKAGE_BUILD) && cpack

# lintian on the package `make package` made: errors fail, warnings and notes are shown.
lint:
	@./scripts/install-deps.sh lint
	@ls dist/kestrel_*.deb >/dev/null 2>&1 || { echo "No package in dist/: run make package first." >&2; exit 1; }
	lintian --fail-on error --display-info dist/kestrel_*.deb

# The Windows cross-build: Qt, ICU and GoogleTest for mingw-w64 built once into a cache outside
# the tree, then the whole of Kestrel, its tests run under wine; then the installer and the zip,
# dist/kestrel-<version>-windows-x86_64-setup.exe and .zip, checked installed under wine.
windows:
	@KESTREL_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) JOBS=$(WINDOWS_JOBS) ./scripts/windows/build.sh

bench: deps
	@./scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON -DKESTREL_TESTS=OFF
	@cmake --build $(BENCH_BUILD) -j$(JOBS)
	@./bench/run.sh $(BENCH_BUILD)

# The libFuzzer harnesses, built by clang with ASan and UBSan, each run for FUZZ_SECONDS.
fuzz:
	@./scripts/install-deps.sh fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTREL_FUZZ=ON -DKESTREL_TESTS=OFF -DKESTREL_WINDOW=OFF
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/fuzz.sh $(FUZZ_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(CLANG_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) dist
