#!/bin/sh
# Builds the FZL and PNG fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
# Usage: fuzz/run_fuzz.sh [seconds per target, default 60] [build folder]
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${2:-$root/build-fuzz}
mkdir -p "$out"

flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I$root/platform/include -I$root/platform/common -I$root/platform/d3dx -I$root/game"
common="$root/platform/common/com.cpp $root/platform/d3dx/mem_texture.cpp $root/platform/d3dx/pixel_formats.cpp"

clang++ $flags -o "$out/fzl_fuzz" "$here/fzl_fuzz.cpp" "$root/game/gfx/fzl.cpp" $common -lz
clang++ $flags -o "$out/png_fuzz" "$here/png_fuzz.cpp" "$root/game/gfx/image_load.cpp" "$root/game/gfx/fzl.cpp" \
  "$root/game/gfx/logs.cpp" "$root/platform/d3dx/png_decode.cpp" "$root/platform/d3dx/d3dx_texture.cpp" $common -lpng -lz

# Seeds: a valid file of each kind, made here so nothing is downloaded.
mkdir -p "$out/fzl_corpus" "$out/png_corpus"
python3 "$here/make_seeds.py" "$out/fzl_corpus" "$out/png_corpus"

cd "$out"
status=0
for target in fzl png; do
  echo "== ${target}_fuzz for ${seconds}s"
  ./${target}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${target}_corpus" || status=1
done
exit $status
