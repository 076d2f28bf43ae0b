#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh [--sanitize]. Prints the tree's folder last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

tree="$root/build/release"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEUVANE_WERROR=ON -DNEUVANE_BENCH=ON)
if [[ ${1:-} == --sanitize ]]; then
  tree="$root/build/sanitize"
  options=(-DCMAKE_BUILD_TYPE=Debug -DNEUVANE_WERROR=ON -DNEUVANE_SANITIZE=ON)
fi

cmake -S "$root" -B "$tree" -G Ninja "${options[@]}" >&2
ninja -C "$tree" >&2
echo "$tree"
