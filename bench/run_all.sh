#!/usr/bin/env bash
# Runs every benchmark that has a peer to compare with and prints one table
# of ratios (each peer measured in the same rounds, their order rotating
# from round to round; min and median), with the machine's load. The full
# output of each benchmark is kept in BUILD_DIR/bench-logs/.
#
#   bench/run_all.sh [BUILD_DIR]
#
# Environment: BENCHES (which to run; by default all of "unzip downloader
# patch setup_extract bootstrap window webview"), UNZIP_MIB (2048),
# DOWNLOAD_MIB (1024), PATCH_MIB (1024), SETUP_MIB (1024), ROUNDS (3; the
# window and web-view benchmarks run at least 5), and what
# bench/downloader/run.sh reads (LIMITED_MIB, SMALL_COUNT). Needs a build of
# the whole tree (unzip_bench, 7za.dll, fetra_engine_driver,
# CvPaxkitFetra.dll, make_rz2, apply_patch_bench, setup_extract_bench,
# window_bench, notice_strip_bench, webview_blend_bench) and, for the
# bootstrap, gcab.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
rounds="${ROUNDS:-3}"
screen_rounds=$(( rounds > 5 ? rounds : 5 ))
logs="$build/bench-logs"
mkdir -p "$logs"
. "$here/common/rounds.sh"

echo "bench/run_all.sh $build  ($(date -u '+%F %H:%M UTC'), $(nproc) cores, load $(load))"
results=()
run() {  # run NAME COMMAND...
  local name=$1; shift
  echo "== $name: $* (load $(load))"
  if "$@" > "$logs/$name.log" 2>&1; then
    while IFS= read -r line; do results+=("$line"); done < <(grep '^RESULT|' "$logs/$name.log")
  else
    echo "   failed; see $logs/$name.log"; tail -n 5 "$logs/$name.log" | sed 's/^/   /'
  fi
}
benches=" ${BENCHES:-unzip downloader patch setup_extract bootstrap window webview} "
if [[ "$benches" == *" unzip "* ]]; then
  run unzip bash "$here/unzip/run.sh" "$build" "${UNZIP_MIB:-2048}" "$rounds"
fi
if [[ "$benches" == *" downloader "* ]]; then
  run downloader bash "$here/downloader/run.sh" "$build" "${DOWNLOAD_MIB:-1024}" "$rounds"
fi
if [[ "$benches" == *" patch "* ]]; then
  run patch bash "$here/patch/run.sh" "$build" "${PATCH_MIB:-1024}"
fi
if [[ "$benches" == *" setup_extract "* ]]; then
  run setup_extract bash "$here/setup_extract/run.sh" "$build" "$rounds" "${SETUP_MIB:-1024}"
fi
if [[ "$benches" == *" bootstrap "* ]]; then
  run bootstrap bash "$here/bootstrap/run.sh" "$build" "$screen_rounds"
fi
if [[ "$benches" == *" window "* ]]; then
  run window "$build/bench/window_bench" "$screen_rounds"
fi
if [[ "$benches" == *" webview "* ]]; then
  # Beside their copy of miniblink.dll.
  run notice_strip bash -c 'cd "$1" && ./notice_strip_bench "$2"' _ "$build/bench" "$screen_rounds"
  run webview_blend bash -c 'cd "$1" && ./webview_blend_bench "$2"' _ "$build/bench" "$screen_rounds"
fi
echo
echo "Ratios (min and median over $rounds rounds, $screen_rounds for the bootstrap, window and web views; load at the end: $(load))"
printf '| %-10s | %-40s | %-45s | %5s | %6s |\n' area case ratio min median
printf '|%s|%s|%s|%s|%s|\n' "------------" "------------------------------------------" \
  "-----------------------------------------------" "------:" "-------:"
for r in "${results[@]}"; do
  IFS='|' read -r _ area what ratio min median <<< "$r"
  printf '| %-10s | %-40s | %-45s | %5s | %6s |\n' "$area" "$what" "$ratio" "$min" "$median"
done
