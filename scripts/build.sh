#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh [--sanitize | --release | --clang]. Prints the
# tree's folder last.
#   (none)      build/release     RelWithDebInfo, with the benchmarks
#   --sanitize  build/sanitize    Debug, under AddressSanitizer and UndefinedBehaviorSanitizer
#   --release   build/release-o3  Release, with the benchmarks
#   --clang     build/clang       clang++ over libstdc++, RelWithDebInfo; also builds the fuzz targets
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

tree="$root/build/release"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEUVANE_WERROR=ON -DNEUVANE_BENCH=ON)
case ${1:-} in
  --sanitize)
    tree="$root/build/sanitize"
    options=(-DCMAKE_BUILD_TYPE=Debug -DNEUVANE_WERROR=ON -DNEUVANE_SANITIZE=ON)
    ;;
  --release)
    tree="$root/build/release-o3"
    options=(-DCMAKE_BUILD_TYPE=Release -DNEUVANE_WERROR=ON -DNEUVANE_BENCH=ON)
    ;;
  --clang)
    tree="$root/build/clang"
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEUVANE_WERROR=ON -DCMAKE_CXX_COMPILER=clang++)
    ;;
  "") ;;
  *)
    echo "usage: scripts/build.sh [--sanitize | --release | --clang]" >&2
    exit 2
    ;;
esac

cmake -S "$root" -B "$tree" -G Ninja "${options[@]}" >&2
ninja -C "$tree" >&2
echo "$tree"
