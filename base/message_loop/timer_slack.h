#ifndef BASE_MESSAGE_LOOP_TIMER_SLACK_H_
#define BASE_MESSAGE_LOOP_TIMER_SLACK_H_

namespace base {

// How far timers of a loop may be delayed to save power.
enum TimerSlack { TIMER_SLACK_NONE, TIMER_SLACK_MAXIMUM };

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_TIMER_SLACK_H_
