#!/bin/sh
# Builds the FZL, PNG, key.ini, disp.ini and ranking fuzz targets with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for a bounded time
# (and at most RUNS executions when that is set). TIMEOUT (seconds, default 10)
# is how long one input may take; on a loaded machine a low-priority run can
# stall that long in the allocator, so raise it there rather than read a stall
# as a hang.
# Usage: fuzz/run_fuzz.sh [seconds per target, default 60] [build folder] [targets...]
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${2:-$root/build-fuzz}
[ $# -gt 2 ] && shift 2 || set --
targets=${*:-fzl png key_ini disp_ini ranking}
runs=${RUNS:--1}
timeout=${TIMEOUT:-10}
mkdir -p "$out"

flags="-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I$root/platform/include -I$root/platform/common -I$root/platform/d3dx -I$root/game"
# Windows-style paths the game names are turned into this system's by win_path.cpp.
winpath="$root/platform/common/win_path.cpp"
common="$root/platform/common/com.cpp $winpath $root/platform/d3dx/mem_texture.cpp $root/platform/d3dx/pixel_formats.cpp
  $root/platform/d3dx/pixel_memory.cpp"

clang++ $flags -o "$out/fzl_fuzz" "$here/fzl_fuzz.cpp" "$root/game/gfx/fzl.cpp" $common -lz
clang++ $flags -o "$out/png_fuzz" "$here/png_fuzz.cpp" "$root/game/gfx/image_load.cpp" "$root/game/gfx/fzl.cpp" \
  "$root/game/gfx/logs.cpp" "$root/platform/d3dx/png_decode.cpp" "$root/platform/d3dx/png_read_file.cpp" \
  "$root/platform/d3dx/d3dx_texture.cpp" "$root/platform/d3dx/png_prefetch.cpp" $common -lpng -lz -pthread
clang++ $flags -o "$out/key_ini_fuzz" "$here/key_ini_fuzz.cpp" "$root/game/input/key_config.cpp" $winpath
clang++ $flags -o "$out/disp_ini_fuzz" "$here/disp_ini_fuzz.cpp" "$root/game/shell/disp_ini.cpp"
clang++ $flags -o "$out/ranking_fuzz" "$here/ranking_fuzz.cpp" "$root/game/play/ranking.cpp" "$root/game/gfx/logs.cpp" $winpath

# Seeds: a valid file of each kind, made here so nothing is downloaded.
mkdir -p "$out/fzl_corpus" "$out/png_corpus" "$out/key_ini_corpus" "$out/disp_ini_corpus"
python3 "$here/make_seeds.py" "$out/fzl_corpus" "$out/png_corpus" "$out/key_ini_corpus" "$out/disp_ini_corpus"
# The ranking's seed: the built-in table as the game saves it.
mkdir -p "$out/ranking_corpus"
python3 - "$out/ranking_corpus/default.qzr" <<'PY'
import struct, sys
body = b"".join(struct.pack("<iIii", i + 1, 5000 - 200 * i, 5 - i // 4, 0) for i in range(20))
checks = [0, 0, 0]
for i in range(20):
    rank, score, level, _ = struct.unpack_from("<iIii", body, 16 * i)
    checks = [checks[0] ^ (rank + i), checks[1] ^ (score + i), checks[2] ^ (level + i)]
open(sys.argv[1], "wb").write(body + struct.pack("<IIII", *checks, 0))
PY

cd "$out"
status=0
for target in $targets; do
  echo "== ${target}_fuzz for ${seconds}s"
  ./${target}_fuzz -max_total_time="$seconds" -runs="$runs" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
    "${target}_corpus" || status=1
done
exit $status
