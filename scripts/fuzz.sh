#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs each for a
# while on a scratch copy of its seed inputs, as many at once as there are processors:
#   scripts/fuzz.sh [seconds per target, default 60]
# Fails when any target finds something (a crash, undefined behaviour, a leak, an input that
# runs too long or takes too much memory), naming each; its inputs are kept in build/fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds per target]" >&2
  exit 2
fi

"$root/scripts/setup.sh"
tree="$root/build/fuzz"
findings="$tree/findings"
# Only the fuzz targets and what they link are built: no tests, no warnings as errors.
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DNEUVANE_TESTS=OFF -DNEUVANE_WERROR=OFF \
      -DNEUVANE_SANITIZE=ON >&2
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" _fuzz.cpp)")
done
ninja -C "$tree" "${targets[@]/%/_fuzz}" >&2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$findings"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1
# fontconfig keeps its caches until exit; nothing of ours is suppressed.
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp

# Fuzz(): one target's run, its output in the scratch folder; answers libFuzzer's exit code.
Fuzz() {
  local name=$1 work="$scratch/$1"
  mkdir -p "$work/artifacts"
  cp -r "$root/fuzz/corpus/$name" "$work/corpus"
  "$tree/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
}

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $(nproc) at once" >&2
declare -A running=()
failed=()
# Collect(): waits for one run to end and notes whether it found something.
Collect() {
  local pid
  wait -n -p pid "${!running[@]}" && status=0 || status=$?
  local name=${running[$pid]}
  unset "running[$pid]"
  local work="$scratch/$name"
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if ((status == 0)); then
    echo "fuzz: $name: ${execs:-?} runs, no finding" >&2
    return
  fi
  failed+=("$name")
  mkdir -p "$findings/$name"
  cp "$work/log" "$findings/$name/log"
  cp -r "$work/artifacts/." "$findings/$name/" 2>/dev/null || true
  echo "fuzz: $name: FINDING after ${execs:-?} runs (exit $status), kept in $findings/$name:" >&2
  grep -E '^(SUMMARY|==[0-9]+==ERROR)|runtime error' "$work/log" | head -n 4 | sed 's/^/  /' >&2 ||
    true
  for input in "$findings/$name"/*; do
    [[ $input == */log ]] || echo "  input: $input" >&2
  done
}

for name in "${targets[@]}"; do
  while ((${#running[@]} >= $(nproc))); do Collect; done
  Fuzz "$name" &
  running[$!]=$name
done
while ((${#running[@]} > 0)); do Collect; done

if ((${#failed[@]})); then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings" >&2
