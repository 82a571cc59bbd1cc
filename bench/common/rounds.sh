# Shared helpers of the benchmark scripts; source it:
#   . "$(dirname "$0")/../common/rounds.sh"
#
# rotated_peers ROUND PEER...   prints the peers, one a line, in the order of
#   round ROUND (counted from 1): each round starts one peer further along,
#   so that no peer always runs first (with cold caches, or while the load
#   rises or falls). Read them with: mapfile -t order < <(rotated_peers ...)
#   bench/common/peer_order.h gives the C++ benchmarks the same order.
# stat_of min|median VALUE...   the least or the median of the values.
# load                          the load averages (1, 5 and 15 minutes).

rotated_peers() {
  local round=$1; shift
  local peers=("$@") count=$# i
  for ((i = 0; i < count; i++)); do
    printf '%s\n' "${peers[$(( (i + round - 1) % count ))]}"
  done
}

stat_of() {
  local what=$1; shift
  printf '%s\n' "$@" | sort -g | awk -v w="$what" '{ v[NR] = $1 }
    END { if (w == "min") print v[1]; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
