#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the demonstration on the built-in recording.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
tree=$("$root/scripts/build.sh")
"$tree/bin/kymora" demo "$@"
