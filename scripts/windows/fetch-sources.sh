#!/usr/bin/env bash
# Downloads and unpacks Debian's source packages of Qt's qtbase and ICU into the folder given,
# through a sources list of its own so that the system's lists stay untouched.
# Usage: fetch-sources.sh <folder>; leaves <folder>/qtbase and <folder>/icu.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=config.sh
. "$(dirname "$0")/config.sh"

work=$1
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/archives/partial"
cat >"$apt_dir/sources.list" <<LIST
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
apt_options=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
  # apt's download user cannot write into a folder under root's home.
  -o APT::Sandbox::User=root -qq
)
apt-get "${apt_options[@]}" update
cd "$work"
apt-get "${apt_options[@]}" source --download-only \
  "qt6-base=$qt_source_version" "icu=$icu_source_version" >/dev/null

unpack() { # <package> <version> <folder>
  local dsc=$1_${2#*:}.dsc
  rm -rf "$3"
  dpkg-source --no-check -x "$dsc" "$3" >/dev/null
}
unpack qt6-base "$qt_source_version" qtbase
unpack icu "$icu_source_version" icu
