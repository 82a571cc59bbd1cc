#!/bin/bash
# Extraction timing of setup's ExtractArchive against 7zz x -mmt1.
#
#   bench/setup_extract/run.sh [build_dir] [rounds] [big_mib]
#
# Two archives, packed as the program archive is (7z, LZMA2 with a 2^25
# dictionary behind BCJ, one solid block), made here and removed at the end:
#   program  the real install directory: the programs and libraries of
#            build/bin (launcher.exe, the workers, the libraries)
#   big      big_mib (default 1024) MiB of mixed data: machine code from the
#            system's libraries, text and random bytes
# Each round extracts each archive with 7zz x -mmt1 and with
# setup_extract_bench (one ExtractArchive call), warm cache, into a fresh
# folder, under /usr/bin/time -v (wall time, peak RSS), and checks that the
# outputs are identical; which of the two goes first changes from round to
# round. Prints every round and the min and median ratios ("RESULT|" lines
# for bench/run_all.sh).
set -euo pipefail
. "$(dirname "$0")/../common/rounds.sh"

BUILD_DIR=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
ROUNDS=${2:-3}
BIG_MIB=${3:-1024}
BENCH=$BUILD_DIR/bench/setup_extract_bench
BIN=$BUILD_DIR/bin
[ -x "$BENCH" ] || { echo "build setup_extract_bench first ($BENCH)"; exit 1; }
[ -x "$BIN/launcher.exe" ] || { echo "build the programs first ($BIN)"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/setup-extract-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
PACK=(7zz a -t7z -bd -bso0 -bsp0 -m0=BCJ -m1=LZMA2:d=25 -ms=on -mmt2)

echo "== machine: $(nproc) cpus, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== program archive from $BIN"
mkdir -p "$WORK/program"
cp -a "$BIN"/. "$WORK/program/"
mkdir -p "$WORK/program/plugins/ffmpeg"
( cd "$WORK/program" && "${PACK[@]}" "$WORK/program.7z" . )

echo "== $BIG_MIB MiB archive"
mkdir -p "$WORK/big"
# A third machine code (the system's libraries, repeated), a third text,
# a third random bytes; files of 64 MiB at most.
i=0; made=0
while [ $made -lt "$BIG_MIB" ]; do
  n=$(( BIG_MIB - made )); [ $n -gt 64 ] && n=64
  case $(( i % 3 )) in
    0) (while cat /usr/lib/x86_64-linux-gnu/*.so* 2>/dev/null; do :; done || true) \
         | head -c "${n}M" > "$WORK/big/code_$i.dll" ;;
    1) (seq -f "line %09.0f of the table, alpha beta gamma delta" 1 100000000 || true) \
         | head -c "${n}M" > "$WORK/big/text_$i.txt" ;;
    2) head -c "${n}M" /dev/urandom > "$WORK/big/blob_$i.pak" ;;
  esac
  made=$(( made + n )); i=$(( i + 1 ))
done
( cd "$WORK/big" && "${PACK[@]}" "$WORK/big.7z" . )
ls -l "$WORK"/*.7z | awk '{print "   ", $5, $9}'

declare -A WALLS
time_run() {  # time_run <key> <out> <command...>
  local key=$1 out=$2; shift 2
  rm -rf "$out"; mkdir -p "$out"
  cat "$WORK"/*.7z > /dev/null
  /usr/bin/time -v -o "$WORK/time.txt" "$@" > "$WORK/out.txt" 2>&1 || {
    cat "$WORK/out.txt"; echo "$key failed"; exit 1; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt" |
         awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  WALLS[$key]="${WALLS[$key]:-} $wall"
  printf '   %-32s %8.2f s %10d KiB peak\n' "$key" "$wall" "$rss"
}

for name in program big; do
  echo "== $name"
  for round in $(seq 1 "$ROUNDS"); do
    mapfile -t order < <(rotated_peers "$round" 7zz setup)
    for peer in "${order[@]}"; do
      if [ "$peer" = 7zz ]; then
        time_run "7zz x -mmt1 ($name)" "$WORK/out_7zz" \
          7zz x -bd -bso0 -bsp0 -y -mmt1 -o"$WORK/out_7zz" "$WORK/$name.7z"
      else
        time_run "ExtractArchive ($name)" "$WORK/out_setup" \
          "$BENCH" "$WORK/$name.7z" "$WORK/out_setup"
      fi
    done
    diff -r "$WORK/out_7zz" "$WORK/out_setup" > /dev/null || {
      echo "outputs differ"; exit 1; }
    rm -rf "$WORK/out_7zz" "$WORK/out_setup"
  done
  python3 - "$name" "${WALLS[ExtractArchive ($name)]}" "${WALLS[7zz x -mmt1 ($name)]}" <<'PY'
import statistics, sys
ours = [float(x) for x in sys.argv[2].split()]
ref = [float(x) for x in sys.argv[3].split()]
ratios = [a / b if b > 0 else float('nan') for a, b in zip(ours, ref)]
print("   ratio ExtractArchive / 7zz -mmt1: min %.3f median %.3f (rounds %d)"
      % (min(ratios), statistics.median(ratios), len(ratios)))
print("RESULT|setup extract|%s archive|ExtractArchive time / 7zz x -mmt1 time|%.2f|%.2f"
      % (sys.argv[1], min(ratios), statistics.median(ratios)))
PY
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
