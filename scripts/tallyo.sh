#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tallyo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
exec "$top/build/products/Tallyo.app/Contents/Linux/Tallyo" "$@"
