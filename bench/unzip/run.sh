#!/bin/bash
# Unpack timing of the unzip worker's extraction path against 7zz.
#
#   bench/unzip/run.sh [build_dir] [size_mib]
#
# Makes a solid 7z archive of about size_mib (default 2048) MiB of
# semi-compressible data with 7zz -mx1, splits a copy into 200 MiB volumes,
# then times on the same archive, warm cache, in this run:
#   7zz x -mmt1  (single thread, the reference)
#   7zz x        (7zz's default threads, for information)
#   unzip_bench job  (QVUnZip's unpack job: kit, 7za.dll, replies)
# for the single file and the volume set, with /usr/bin/time -v for wall
# time and peak memory, and checks that the outputs are identical.
# Everything it makes is removed at the end.
set -euo pipefail

BUILD_DIR=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
SIZE_MIB=${2:-2048}
BENCH=$BUILD_DIR/bench/unzip_bench
BIN=$BUILD_DIR/bin
[ -x "$BENCH" ] || { echo "build unzip_bench first ($BENCH)"; exit 1; }
[ -f "$BIN/7za.dll" ] || { echo "build seven_zip_dll first"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/unzip-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/data" "$WORK/single" "$WORK/volumes"

echo "== making $SIZE_MIB MiB of data"
# Half base64 of random bytes (compresses to ~3/4), half numbered text lines
# (compresses well), in files of 128 MiB at most, as a game package would
# mix packed assets and text.
FILE_MIB=128
COUNT=$(( (SIZE_MIB + FILE_MIB - 1) / FILE_MIB ))
for i in $(seq 1 "$COUNT"); do
  n=$(( SIZE_MIB - (i - 1) * FILE_MIB )); [ $n -gt $FILE_MIB ] && n=$FILE_MIB
  if (( i % 2 )); then
    (base64 -w 100 /dev/urandom || true) | head -c "${n}M" > "$WORK/data/asset_$i.pak"
  else
    (seq -f "entry %08.0f value $i alpha beta gamma" 1 100000000 || true) \
      | head -c "${n}M" > "$WORK/data/table_$i.txt"
  fi
done
mkdir -p "$WORK/data/empty_dir"; : > "$WORK/data/empty.txt"

echo "== compressing (7zz -mx1, solid)"
( cd "$WORK/data" && 7zz a -bd -bso0 -bsp0 -mx1 -ms=on "$WORK/single/pkg.7z" '*' )
split -b 200M -a 3 --numeric-suffixes=1 "$WORK/single/pkg.7z" \
  "$WORK/volumes/pkg.7z."
ls -l "$WORK/single" "$WORK/volumes" | awk '{print "   ", $5, $9}'

# time_run <label> <output_dir> <command...>: wall seconds and max RSS.
declare -A WALL RSS
time_run() {
  local label=$1 out=$2; shift 2
  rm -rf "$out"; mkdir -p "$out"
  cat "$WORK"/single/pkg.7z "$WORK"/volumes/* > /dev/null  # warm cache
  sync
  /usr/bin/time -v -o "$WORK/time.txt" "$@" > "$WORK/out.txt" 2>&1 || {
    cat "$WORK/out.txt"; echo "$label failed"; exit 1; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt" |
         awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  WALL[$label]=$wall; RSS[$label]=$rss
  printf '   %-28s %8.2f s %10d KiB\n' "$label" "$wall" "$rss"
}

check_same() {
  diff -rq "$WORK/data" "$1" > /dev/null || { echo "output of $2 differs"; exit 1; }
}

cd "$BIN"  # the job loads ./7za.dll
for kind in single volumes; do
  if [ $kind = single ]; then ARCH=$WORK/single/pkg.7z; else ARCH=$WORK/volumes/pkg.7z.001; fi
  echo "== $kind"
  time_run "7zz x -mmt1 ($kind)" "$WORK/out_7zz" 7zz x -bd -bso0 -bsp0 -y -mmt1 -o"$WORK/out_7zz" "$ARCH"
  check_same "$WORK/out_7zz" 7zz
  rm -rf "$WORK/out_7zz"
  time_run "7zz x ($kind)" "$WORK/out_7zz" 7zz x -bd -bso0 -bsp0 -y -o"$WORK/out_7zz" "$ARCH"
  rm -rf "$WORK/out_7zz"
  time_run "job ($kind)" "$WORK/out_job" "$BENCH" job "$(dirname "$ARCH")" "$WORK/out_job"
  check_same "$WORK/out_job" job
  rm -rf "$WORK/out_job"
  awk -v a="${WALL[job ($kind)]}" -v b="${WALL[7zz x -mmt1 ($kind)]}" \
    'BEGIN { printf "   ratio job / 7zz -mmt1: %.3f\n", a / b }'
done
