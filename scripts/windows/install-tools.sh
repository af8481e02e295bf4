#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows cross-build and its tests under wine need:
# the project's one list, with its "windows" group. Quiet when everything is already there.
set -euo pipefail
exec "$(dirname "$0")/../install-deps.sh" windows
