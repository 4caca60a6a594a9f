#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under ASan and UBSan, then runs one of
# them for a while on a copy of its seed corpus.
#   scripts/fuzz.sh load_image_fuzzer 600      # target, seconds (default 600)
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?target name}
seconds=${2:-600}
# What the fuzz build needs beyond scripts/packages.txt, installed when missing.
missing=()
for pkg in clang libclang-rt-14-dev libgraphicsmagick++1-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
fi
build="$root_dir/build-fuzz"
CXX=clang++ cmake -S "$root_dir/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target "$target"
corpus="$build/corpus-$target"
mkdir -p "$corpus"
# Seeds: the test corpus of image files; clipboard pictures are BMP files too.
cp -n "$root_dir"/tests/data/images/* "$corpus"/
cd "$build"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  "./$target" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -timeout=20 "$corpus"
