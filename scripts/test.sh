#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: scripts/test.sh [--sanitize | --clang]
# (any option of scripts/build.sh picks the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
tree=$("$root/scripts/build.sh" "$@")
if [[ ${1:-} == --sanitize ]]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # fontconfig keeps its caches until exit; nothing of ours is suppressed.
  export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
fi
ctest --test-dir "$tree" --output-on-failure -j "$(nproc)"
