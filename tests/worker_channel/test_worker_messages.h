// Messages that only the test worker and the worker channel tests speak.

#ifndef TESTS_WORKER_CHANNEL_TEST_WORKER_MESSAGES_H_
#define TESTS_WORKER_CHANNEL_TEST_WORKER_MESSAGES_H_

#include <cstdint>

// launcher -> test worker, routed: int32 sequence number.
inline constexpr uint32_t kTestMsgPing = 0x007F0001;
// test worker -> launcher, routed to the ping's id: int32 sequence number
// (or nothing at all from the "bad_reply" worker).
inline constexpr uint32_t kTestMsgPong = 0x007F0002;

// Where every test worker appends "<pid> <event>" lines: this file in the
// worker program's own directory.
inline constexpr char kWorkerEventsFile[] = "worker_events.log";

#endif  // TESTS_WORKER_CHANNEL_TEST_WORKER_MESSAGES_H_
