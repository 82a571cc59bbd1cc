#!/usr/bin/env bash
# Patch application against plain bzip2 decompression of the same body.
#
#   bench/patch/run.sh [BUILD_DIR] [SIZE_MIB]
#
# Makes a patch of SIZE_MIB (default 1024) MiB of ADDF records (16 MiB files
# of half random base64, half numbered text), then times, in one run and
# best of three: `bzip2 -d` of the patch's body to /dev/null, and the
# launcher's patch applier writing the records under a game root; which of
# the two goes first changes from run to run.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../common/rounds.sh"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
size_mib="${2:-1024}"
tool="$build/tools/make_rz2"
bench="$build/bench/apply_patch_bench"
[[ -x "$tool" && -x "$bench" ]] || { echo "build make_rz2 and apply_patch_bench first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/patch-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/download" "$work/root"
files=$(( (size_mib + 15) / 16 ))
: > "$work/description"
for i in $(seq 1 "$files"); do
  f="$work/src/part$i.bin"
  # The writers stop early on a closed pipe; that is expected here.
  ( set +o pipefail
    { head -c $((6 * 1024 * 1024)) /dev/urandom | base64 -w 76;
      seq 1 3000000; } | head -c $((16 * 1024 * 1024)) > "$f" )
  echo "addf /data/part$i.bin $f" >> "$work/description"
done
echo "making a patch of $((files * 16)) MiB ..."
"$tool" "$work/download/patch9.9.9.rz2" 9.9.9 "$work/description"
rm -rf "$work/src"
tail -c +13 "$work/download/patch9.9.9.rz2" > "$work/body.bz2"
ls -l "$work/download/patch9.9.9.rz2"

best() { sort -n | head -1; }
time_of() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

bz=(); ap=()
for run in 1 2 3; do
  mapfile -t order < <(rotated_peers "$run" bzip2 applier)
  for peer in "${order[@]}"; do
    if [[ $peer == bzip2 ]]; then
      bz+=("$(time_of bash -c "bzip2 -dc '$work/body.bz2' > /dev/null")")
    else
      rm -rf "$work/root"; mkdir -p "$work/root"
      ap+=("$(time_of "$bench" "$work/download" patch9.9.9.rz2 9.9.9 "$work/root")")
    fi
  done
done
bz_best=$(printf '%s\n' "${bz[@]}" | best)
ap_best=$(printf '%s\n' "${ap[@]}" | best)
echo "bzip2 -d (to /dev/null):   ${bz_best} s   runs: ${bz[*]}"
echo "patch applier (to disk):   ${ap_best} s   runs: ${ap[*]}"
echo "ratio applier / bzip2 -d:  $(echo "scale=3; $ap_best / $bz_best" | bc)"
bz_med=$(stat_of median "${bz[@]}")
ap_med=$(stat_of median "${ap[@]}")
echo "load: $(load)"
echo "RESULT|patch|${size_mib} MiB of new files|applier time / bzip2 -d time|$(awk -v a="$ap_best" -v b="$bz_best" 'BEGIN { printf "%.2f", a / b }')|$(awk -v a="$ap_med" -v b="$bz_med" 'BEGIN { printf "%.2f", a / b }')"
