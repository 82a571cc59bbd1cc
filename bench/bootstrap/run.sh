#!/usr/bin/env bash
# The bootstrap's unpacking against the same work done by stock tools.
#
#   bench/bootstrap/run.sh [BUILD_DIR] [ROUNDS]
#
# Packages a release of BUILD_DIR (its real program archive; setup.exe is
# the test fixture setup_recorder, which ends at once), then, ROUNDS times
# (default 5), the one that starts alternating, measures wall time and peak
# resident memory:
#   bootstrap  the release qvdl_mini.exe writing the archive and the setup
#              cabinet out of its own file and expanding setup.exe (the
#              registry value "0" keeps the files, so no removal is timed)
#   peer       cp of corvell-qv.7z plus gcab -x of SETUP.EX_ (time summed,
#              memory the larger of the two)
# and prints min and median of each and their ratios.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../common/rounds.sh"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
rounds="${2:-5}"
recorder="$build/tests/setup_recorder"
for f in "$build/bin/qvdl_mini.exe" "$build/bin/launcher.exe" \
  "$build/tools/suite_rc" "$recorder"; do
  [[ -x "$f" ]] || { echo "missing $f: build the suite first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "GNU time is missing (package time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/bootstrap-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A build folder whose setup.exe is the fixture; the rest is the real build.
mkdir -p "$work/build/bin" "$work/build/tools"
for f in "$build/bin"/*; do ln -s "$f" "$work/build/bin/"; done
rm -f "$work/build/bin/setup.exe"
cp "$recorder" "$work/build/bin/setup.exe"
ln -s "$build/tools/suite_rc" "$work/build/tools/suite_rc"
printf '[common]\nca_file=ca.pem\n' > "$work/settings.ini"
bash "$repo/scripts/package" --build "$work/build" \
  --settings "$work/settings.ini" --out "$work/release"
release="$work/release"

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/veldra-suite/registry"
printf '[Software\\Corvell]\n"ChromeInstallerCleanup"="0"\n' \
  > "$XDG_CONFIG_HOME/veldra-suite/registry/HKEY_CURRENT_USER.reg"

# Wall seconds (to the microsecond) and peak KiB of one command.
measure() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/time" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  printf '%s %s\n' "$(echo "scale=6; ($end - $start) / 1" | bc)" "$(cat "$work/time")"
}

boot_t=(); boot_m=(); peer_t=(); peer_m=()
for round in $(seq "$rounds"); do
  rm -rf "$work/tmp" "$work/out"; mkdir -p "$work/tmp" "$work/out"
  mapfile -t order < <(rotated_peers "$round" bootstrap peer)
  for who in "${order[@]}"; do
    if [[ $who == bootstrap ]]; then
      read -r t m < <(TMPDIR="$work/tmp" measure "$release/qvdl_mini.exe")
      ls "$work/tmp"/QV_*/setup.exe > /dev/null
      boot_t+=("$t"); boot_m+=("$m")
    else
      read -r t1 m1 < <(measure cp "$release/corvell-qv.7z" "$work/out/CORVELL-QV.7Z")
      read -r t2 m2 < <(measure gcab -x -C "$work/out" "$release/SETUP.EX_")
      [[ -f "$work/out/setup.exe" ]]
      peer_t+=("$(echo "$t1 + $t2" | bc)"); peer_m+=("$((m1 > m2 ? m1 : m2))")
    fi
  done
done

stat_of() { # min and median of the arguments
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "%s %s\n", a[1], a[int((NR+1)/2)]}'
}
read -r bt_min bt_med < <(stat_of "${boot_t[@]}")
read -r pt_min pt_med < <(stat_of "${peer_t[@]}")
read -r bm_min bm_med < <(stat_of "${boot_m[@]}")
read -r pm_min pm_med < <(stat_of "${peer_m[@]}")
ratio() { echo "scale=2; $1 / $2" | bc; }


echo
echo "release: corvell-qv.7z $(stat -c %s "$release/corvell-qv.7z") bytes," \
  "SETUP.EX_ $(stat -c %s "$release/SETUP.EX_") bytes," \
  "setup.exe $(stat -c %s "$recorder") bytes; $rounds rounds"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-28s %10s %10s\n' "" "min" "median"
printf '%-28s %10s %10s\n' "bootstrap time (s)" "$bt_min" "$bt_med"
printf '%-28s %10s %10s\n' "cp + gcab -x time (s)" "$pt_min" "$pt_med"
printf '%-28s %10s %10s\n' "bootstrap peak RSS (KiB)" "$bm_min" "$bm_med"
printf '%-28s %10s %10s\n' "cp / gcab peak RSS (KiB)" "$pm_min" "$pm_med"
if [[ "$(echo "$pt_min > 0" | bc)" == 1 && "$(echo "$pt_med > 0" | bc)" == 1 ]]; then
  printf '%-28s %10s %10s\n' "time ratio" "$(ratio "$bt_min" "$pt_min")" "$(ratio "$bt_med" "$pt_med")"
fi
printf '%-28s %10s %10s\n' "memory ratio" "$(ratio "$bm_min" "$pm_min")" "$(ratio "$bm_med" "$pm_med")"
if [[ "$(echo "$pt_min > 0" | bc)" == 1 && "$(echo "$pt_med > 0" | bc)" == 1 ]]; then
  awk -v a="$bt_min" -v b="$pt_min" -v c="$bt_med" -v d="$pt_med" 'BEGIN {
    printf "RESULT|bootstrap|unpacking the release|bootstrap time / cp + gcab -x time|%.2f|%.2f\n", a / b, c / d }'
fi
echo "runs: bootstrap ${boot_t[*]} s / ${boot_m[*]} KiB; peer ${peer_t[*]} s / ${peer_m[*]} KiB"
