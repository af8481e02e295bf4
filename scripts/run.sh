#!/usr/bin/env bash
# Starts the calculator from the build tree.
set -euo pipefail
build=${1:-build}
eirp="$build/cli/kestrel-eirp"
"$eirp" --help
echo
echo "\$ kestrel-eirp --range 2 --f 900 --acc 3 --dir 2 --h 12 --h2 7 --d 25 --asl -13"
"$eirp" --range 2 --f 900 --acc 3 --dir 2 --h 12 --h2 7 --d 25 --asl -13
