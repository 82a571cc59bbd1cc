#!/bin/bash
# Unpack timing of the unzip worker's job against 7zz on the same archives.
#
#   bench/unzip/run.sh [build_dir] [size_mib] [rounds]
#
# Makes size_mib (default 2048) MiB of data (files of at most 128 MiB, half
# base64 of random bytes, half numbered text lines, as a game package mixes
# packed assets and text) and packs it four ways with 7zz:
#   defaults  7zz a with its default settings (LZMA2 -mx5, multi-block)
#   volumes   the same archive as a set of volumes (name.7z.001...), a quarter
#             of the archive each (at least 1 MiB), so that every size makes
#             several; 7z volumes are plain byte slices of the archive, what
#             7zz a -v<size> writes
#   fast      -mx1 (small dictionary, many small blocks)
#   folders   -mx1 -ms=off -mmt1: one single-block LZMA2 folder per file
# then, warm cache, for `rounds` (default 3) rounds, each round running every
# peer once on every archive, the peer that starts going round from round to
# round (bench/common/rounds.sh):
#   7zz x          7zz's default threads (the goal's reference)
#   7zz x -mmt1    7zz on one thread
#   job            QVUnZip's unpack job (kit, 7za.dll, every reply built)
#   bound          the least time a parallel unpack can take: the longest
#                  piece of data that cannot be cut (the costliest LZMA2
#                  block between dictionary resets, or a whole folder)
#                  unpacked alone by the engine on one decoding thread, plus
#                  its writing (unzip_bench bound); its own timing, not the
#                  process's
# with /usr/bin/time for wall time and peak memory; every output is compared
# with the data. Prints min and median per peer, the ratios job / 7zz and
# bound / job (the share of the bound the job reaches; 1 is the best any
# job can do) in min and median, and bound / job per round, with the load
# average; lines starting with "RESULT|" are read by bench/run_all.sh.
# Everything it makes is removed at the end.
set -euo pipefail
. "$(dirname "$0")/../common/rounds.sh"

BUILD_DIR=$(cd "${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}" && pwd)
SIZE_MIB=${2:-2048}
ROUNDS=${3:-3}
BENCH=$BUILD_DIR/bench/unzip_bench
BIN=$BUILD_DIR/bin
[ -x "$BENCH" ] || { echo "build unzip_bench first ($BENCH)"; exit 1; }
[ -f "$BIN/7za.dll" ] || { echo "build seven_zip_dll first"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/unzip-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/data"

echo "== making $SIZE_MIB MiB of data (load: $(cut -d' ' -f1-3 /proc/loadavg))"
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

CASES=(defaults volumes fast folders)
declare -A ARCHIVE
pack() {  # pack <case> <7zz switches...>
  local name=$1; shift
  mkdir -p "$WORK/$name"
  ( cd "$WORK/data" && 7zz a -bd -bso0 -bsp0 "$@" "$WORK/$name/pkg.7z" '*' )
  ARCHIVE[$name]=$WORK/$name/pkg.7z
}
echo "== packing"
pack defaults
mkdir -p "$WORK/volumes"
VOLUME_MIB=$(( ($(stat -c %s "$WORK/defaults/pkg.7z") / 4 + 1048575) / 1048576 ))
[ "$VOLUME_MIB" -ge 1 ] || VOLUME_MIB=1
split -b "${VOLUME_MIB}M" -a 3 --numeric-suffixes=1 "$WORK/defaults/pkg.7z" "$WORK/volumes/pkg.7z."
ARCHIVE[volumes]=$WORK/volumes/pkg.7z.001
[ "$(ls "$WORK/volumes" | wc -l)" -ge 2 ] || { echo "the volumes case made a single volume"; exit 1; }
pack fast -mx1
pack folders -mx1 -ms=off -mmt1
for c in "${CASES[@]}"; do
  printf '   %-9s %s bytes in %s file(s)\n' "$c" \
    "$(cat "$(dirname "${ARCHIVE[$c]}")"/* | wc -c)" "$(ls "$(dirname "${ARCHIVE[$c]}")" | wc -l)"
done

PEERS=("7zz x" "7zz x -mmt1" "job" "bound")
declare -A TIMES RSS
# run_peer <case> <peer> <output_dir>
run_peer() {
  local c=$1 peer=$2 out=$3 arch=${ARCHIVE[$1]}
  rm -rf "$out"; mkdir -p "$out"
  cat "$(dirname "$arch")"/* > /dev/null  # warm cache
  case $peer in
    "7zz x") cmd=(7zz x -bd -bso0 -bsp0 -y -o"$out" "$arch") ;;
    "7zz x -mmt1") cmd=(7zz x -bd -bso0 -bsp0 -y -mmt1 -o"$out" "$arch") ;;
    job) cmd=("$BENCH" job "$(dirname "$arch")" "$out") ;;
    bound) cmd=("$BENCH" bound "$arch" "$out") ;;
  esac
  (cd "$BIN" && /usr/bin/time -f '%e %M' -o "$WORK/time.txt" "${cmd[@]}" > "$WORK/out.txt" 2>&1) || {
    cat "$WORK/out.txt"; echo "$peer on $c failed"; exit 1; }
  read -r wall rss < "$WORK/time.txt"
  if [ "$peer" = bound ]; then
    grep '^piece' "$WORK/out.txt" | sed "s/^/   $c: /"
    wall=$(awk '/^bound:/ { print $2 }' "$WORK/out.txt")
  else
    diff -rq "$WORK/data" "$out" > /dev/null || { echo "output of $peer on $c differs"; exit 1; }
  fi
  TIMES[$c/$peer]+="$wall "
  local prev=${RSS[$c/$peer]:-0}
  (( rss > prev )) && RSS[$c/$peer]=$rss || RSS[$c/$peer]=$prev
  rm -rf "$out"
}

LOADS=""
for r in $(seq 1 "$ROUNDS"); do
  LOADS+="$(cut -d' ' -f1 /proc/loadavg) "
  echo "== round $r of $ROUNDS (load $(load))"
  mapfile -t ORDER < <(rotated_peers "$r" "${PEERS[@]}")
  for c in "${CASES[@]}"; do
    for p in "${ORDER[@]}"; do
      run_peer "$c" "$p" "$WORK/out"
    done
  done
done

echo
echo "== unpack, $SIZE_MIB MiB, $ROUNDS rounds, load average during the rounds: $LOADS"
printf '%-9s %-12s %8s %8s %10s\n' case peer "min s" "median s" "peak KiB"
for c in "${CASES[@]}"; do
  for p in "${PEERS[@]}"; do
    # shellcheck disable=SC2086
    printf '%-9s %-12s %8.2f %8.2f %10d\n' "$c" "$p" \
      "$(stat_of min ${TIMES[$c/$p]})" "$(stat_of median ${TIMES[$c/$p]})" "${RSS[$c/$p]}"
  done
done
echo
for c in "${CASES[@]}"; do
  for ref in "7zz x" "7zz x -mmt1"; do
    # shellcheck disable=SC2086
    read -r rmin rmed < <(awk -v a="$(stat_of min ${TIMES[$c/job]})" -v b="$(stat_of min ${TIMES[$c/$ref]})" \
      -v c="$(stat_of median ${TIMES[$c/job]})" -v d="$(stat_of median ${TIMES[$c/$ref]})" \
      'BEGIN { printf "%.2f %.2f\n", a / b, c / d }')
    echo "RESULT|unzip|$c ($SIZE_MIB MiB)|job time / $ref time|$rmin|$rmed"
  done
  # shellcheck disable=SC2086
  read -r rmin rmed < <(awk -v a="$(stat_of min ${TIMES[$c/bound]})" -v b="$(stat_of min ${TIMES[$c/job]})" \
    -v c="$(stat_of median ${TIMES[$c/bound]})" -v d="$(stat_of median ${TIMES[$c/job]})" \
    'BEGIN { printf "%.2f %.2f\n", a / b, c / d }')
  echo "RESULT|unzip|$c ($SIZE_MIB MiB)|bound / job time|$rmin|$rmed"
done
echo
echo "== bound / job time per round"
for c in "${CASES[@]}"; do
  # shellcheck disable=SC2086
  printf '%-9s %s\n' "$c" "$(paste -d' ' <(printf '%s\n' ${TIMES[$c/bound]}) <(printf '%s\n' ${TIMES[$c/job]}) |
    awk '{ printf "%.2f ", $1 / $2 }')"
done
