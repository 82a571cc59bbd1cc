// The order in which a benchmark runs its peers in one round: each round
// starts one peer further along, so that no peer always runs first (with
// cold caches, or while the load rises or falls). bench/common/rounds.sh
// gives the shell scripts the same order.

#ifndef BENCH_COMMON_PEER_ORDER_H_
#define BENCH_COMMON_PEER_ORDER_H_

#include <vector>

namespace bench {

// Indices 0..peers-1 in the order of round `round` (counted from 0).
inline std::vector<int> PeerOrder(int round, int peers) {
  std::vector<int> order;
  for (int i = 0; i < peers; ++i)
    order.push_back((i + round) % peers);
  return order;
}

}  // namespace bench

#endif  // BENCH_COMMON_PEER_ORDER_H_
