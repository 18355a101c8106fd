#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero when a test fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
cd "$top/build"
# Tests that need the session bus get one of their own.
exec dbus-run-session -- ctest --output-on-failure --parallel "$(nproc)"
