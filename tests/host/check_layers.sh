#!/usr/bin/env bash
# Keeps the host apart from the module: no file under host/ includes a header of a module
# folder, and no CMake file under host/ links a library of the module.
#   check_layers.sh includes ROOT | links ROOT | self-test
# Each check prints every offence as "file:line: what" and fails when there is one.
set -euo pipefail

readonly kModuleFolders=(foundation framework analysis graph views module resources)

# The include paths, relative to the tree or to the including file, that reach a module folder.
check_includes() {
  local root=$1 status=0 file number line path resolved folder
  while IFS= read -r -d '' file; do
    number=0
    while IFS= read -r line || [[ -n $line ]]; do
      number=$((number + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
      path=${BASH_REMATCH[1]}
      resolved=$path
      # Only a path that climbs can reach a module folder from inside host/.
      [[ $path == *..* ]] && resolved=$(realpath -m "$(dirname "$file")/$path")
      for folder in "${kModuleFolders[@]}"; do
        if [[ ${path#./} == "$folder"/* || $resolved == "$root/$folder"/* ]]; then
          echo "${file#"$root"/}:$number: includes a module header: $path"
          status=1
          break
        fi
      done
    done <"$file"
  done < <(find "$root/host" -type f -print0 | sort -z)
  return $status
}

# The module's library targets: what the module folders' CMake files define, and the names
# the module's libraries have always had.
module_targets() {
  local root=$1 folder
  printf '%s\n' foundation framework analysis views module
  for folder in "${kModuleFolders[@]}"; do
    [[ -d $root/$folder ]] || continue
    find "$root/$folder" -name CMakeLists.txt -print0 |
      xargs -0 -r sed -nE 's/^[[:space:]]*(add_library|neuvane_module_library|neuvane_module)[[:space:]]*\([[:space:]]*([A-Za-z0-9_.+-]+).*/\2/p'
  done
}

# Every target_link_libraries or link_libraries call of the host's CMake files, however many
# lines it spans, with its words checked against the module's targets (also inside generator
# expressions such as $<LINK_ONLY:foundation>).
check_links() {
  local root=$1 targets file status=0
  targets=$(module_targets "$root" | sort -u | tr '\n' ' ')
  while IFS= read -r -d '' file; do
    awk -v file="${file#"$root"/}" -v targets="$targets" '
      BEGIN { n = split(targets, list, " "); for (i = 1; i <= n; ++i) module[list[i]] = 1 }
      function finish(   count, words, i) {
        count = split(call, words, /[[:space:]$<>:,"()]+/)
        for (i = 1; i <= count; ++i)
          if (words[i] in module) {
            printf "%s:%d: links a module library: %s\n", file, start, words[i]
            failed = 1
          }
        inside = 0
      }
      {
        text = $0
        sub(/#.*/, "", text)
        if (!inside && match(text, /(^|[^A-Za-z0-9_])(target_)?link_libraries[[:space:]]*\(/)) {
          inside = 1; start = NR; depth = 0; call = ""
          text = substr(text, RSTART + RLENGTH - 1)
        }
        if (!inside) next
        for (i = 1; i <= length(text); ++i) {
          c = substr(text, i, 1)
          if (c == "(") ++depth
          else if (c == ")" && --depth == 0) { call = call " " substr(text, 1, i); finish(); break }
        }
        if (inside) call = call " " text
      }
      END { exit failed }
    ' "$file" || status=1
  done < <(find "$root/host" \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 | sort -z)
  return $status
}

# The checks find what they are for in a small tree made for the purpose, and pass a clean one.
self_test() {
  local tree status=0
  tree=$(mktemp -d)
  self_test_in "$tree" || status=1
  rm -rf "$tree"
  return $status
}

self_test_in() {
  local tree=$1 output
  mkdir -p "$tree/host/sub" "$tree/foundation" "$tree/analysis/detection" "$tree/sdk"
  printf 'neuvane_module_library(detection a.cpp)\n' >"$tree/analysis/detection/CMakeLists.txt"
  printf '#include "sdk/a.h"\n#include <vector>\n' >"$tree/host/clean.cpp"
  printf 'target_link_libraries(clean PUBLIC sdk platform)\n' >"$tree/host/CMakeLists.txt"
  check_includes "$tree" >/dev/null && check_links "$tree" >/dev/null ||
    { echo "self-test: a clean tree was refused"; return 1; }

  printf '// x\n\n  #  include "foundation/qmk_string.h"\n#include "../../views/v.h"\n' \
    >"$tree/host/sub/bad.cpp"
  printf 'add_library(x)\ntarget_link_libraries(x\n  PUBLIC sdk # foundation\n  PRIVATE $<LINK_ONLY:detection>)\n' \
    >"$tree/host/sub/CMakeLists.txt"
  output=$(check_includes "$tree" || true)
  [[ $output == *"host/sub/bad.cpp:3: includes a module header: foundation/qmk_string.h"* &&
     $output == *"host/sub/bad.cpp:4: includes a module header: ../../views/v.h"* &&
     $output != *clean.cpp* ]] || { echo "self-test: includes not found: $output"; return 1; }
  check_includes "$tree" >/dev/null && { echo "self-test: includes check passed"; return 1; }
  output=$(check_links "$tree" || true)
  [[ $output == "host/sub/CMakeLists.txt:2: links a module library: detection" ]] ||
    { echo "self-test: links not found as expected: $output"; return 1; }
  check_links "$tree" >/dev/null && { echo "self-test: links check passed"; return 1; }
  echo "self-test: both checks find what they look for"
}

case ${1:-} in
  includes) check_includes "$(realpath "$2")" && echo "no host file includes a module header" ;;
  links) check_links "$(realpath "$2")" && echo "no host target links a module library" ;;
  self-test) self_test ;;
  *) echo "usage: $0 includes ROOT | links ROOT | self-test" >&2; exit 2 ;;
esac
