// Test-only messages of the echo worker (tests/ipc/echo_worker_main.cc).

#ifndef TESTS_IPC_ECHO_PROTOCOL_H_
#define TESTS_IPC_ECHO_PROTOCOL_H_

#include <stdint.h>

namespace ipc_test {

// launcher -> worker on kControlRoutingId, payload int32 routing id.
inline constexpr uint32_t kEchoStart = 0x7F000001;
// worker -> launcher on that routing id once the echo listener is there.
inline constexpr uint32_t kEchoStarted = 0x7F000002;
// Any message on a registered id comes back unchanged.
inline constexpr uint32_t kEchoPayload = 0x7F000003;

}  // namespace ipc_test

#endif  // TESTS_IPC_ECHO_PROTOCOL_H_
