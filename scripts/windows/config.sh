# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are for the scripts that source this
# The versions, options and folders the Windows cross-build shares; sourced by its scripts.

# Debian's own source packages, pinned so that the cache key stays what it was built from.
qt_source_version=6.4.2+dfsg-10
icu_source_version=72.1-3+deb12u1
# GoogleTest comes from the installed googletest package's /usr/src copy.
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo missing)

target=x86_64-w64-mingw32
# The POSIX-threads variant: std::thread needs it.
cc=$target-gcc-posix
cxx=$target-g++-posix

windows_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$windows_dir/../.." && pwd)
toolchain_file=$source_root/cmake/mingw-w64.cmake

# Other developers share the machine: few jobs, low priority.
deps_jobs=${KESTREL_WINDOWS_JOBS:-8}
nice=(nice -n 10)

# Only what Kestrel uses (Core, Gui with QPdfWriter, Widgets, Test), every third-party library
# bundled so that nothing else has to be cross-built.
qt_options=(
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  # Qt 6.4 keeps dynamic OpenGL on without OpenGL, and the windows plugin then fails to build.
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  # The dfsg source has no wintab headers.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
  # Without Direct2D the windows platform plugin fails to link.
  -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
)
icu_options=(--disable-tools --disable-samples --disable-tests --with-data-packaging=library)
gtest_options=(-DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF)

# The cache key: the versions, the compiler, the options and the toolchain file, so that a
# change to any of them builds afresh beside the old one.
cache_key() {
  local compiler digest
  compiler=$("$cxx" -dumpfullversion 2>/dev/null || echo missing)
  digest=$(printf '%s\n' "${qt_options[@]}" "${icu_options[@]}" "${gtest_options[@]}" \
    "$(cat "$toolchain_file")" | sha256sum | cut -c1-12)
  local versions=qt-${qt_source_version%%+*}-icu-${icu_source_version%%-*}
  echo "$versions-gtest-${gtest_version%%-*}-gcc-$compiler-$digest"
}
cache_root=${KESTREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrel-windows}
