#!/usr/bin/env bash
# Builds and passes every test: release, ASan+UBSan, ThreadSanitizer, fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-10}
export QT_QPA_PLATFORM=offscreen

scripts/install-deps.sh

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > "$dir.cmake.log" 2>&1 || { cat "$dir.cmake.log"; exit 1; }
  cmake --build "$dir" -j "$jobs"
}
mkdir -p out
# Each stage says how long it took, so that the CI budget can be watched.
stage_start=$SECONDS
stage() {
  [ -n "${stage_name:-}" ] && echo "-- ${stage_name}: $((SECONDS - stage_start)) s"
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1"
}

stage "release build and all tests"
build out/release
ctest --test-dir out/release --output-on-failure -j "$jobs"

stage "Debian package: lintian, installed, a hike as a user, removed"
rm -f out/release/vorneka_*.deb
(cd out/release && cpack -G DEB > "$root/out/cpack.log" 2>&1) || { cat out/cpack.log; exit 1; }
deb=$(ls out/release/vorneka_*.deb)
if [ "$(id -u)" -eq 0 ]; then
  scripts/package-check.sh "$deb"
else
  lintian --fail-on error --info "$deb"
  echo "-- not root: the package is not installed and run"
fi

stage "AddressSanitizer + UndefinedBehaviorSanitizer build and all tests"
build out/asan -DVORNEKA_SANITIZE=address,undefined -DVORNEKA_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  ctest --test-dir out/asan --output-on-failure -j "$jobs"

stage "ThreadSanitizer build and the threaded tests"
build out/tsan -DVORNEKA_SANITIZE=thread -DVORNEKA_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir out/tsan --output-on-failure -j "$jobs" -L threads

stage "fuzz targets, ${fuzz_seconds}s each"
CC=clang CXX=clang++ build out/fuzz -DVORNEKA_FUZZ=ON -DVORNEKA_SANITIZE=address,undefined -DVORNEKA_BENCH=OFF -DBUILD_TESTING=OFF
for target in out/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  corpus=$(mktemp -d)
  cp -r fuzz/corpus/"$name"/. "$corpus"/ 2>/dev/null || true
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
stage "all tests passed"
