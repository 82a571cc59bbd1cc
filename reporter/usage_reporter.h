// The usage reporter: one record per event of interest, with the machine's
// description, posted to the statistics endpoint from a thread of its own.
// The caller never waits and never learns the outcome.

#ifndef REPORTER_USAGE_REPORTER_H_
#define REPORTER_USAGE_REPORTER_H_

#include <string>

namespace reporter {

// Queues an operation event {"op_code", "msg", "detail"}; the texts are
// UTF-8. Returns 0.
int ReportOpEvent(std::string op_code, std::string msg, std::string detail);

// Queues a progress event: "op_code", then each figure that is greater than
// 0 ("use_time", "progress", "cur_speed_kb", "total_time"); pass -1 for a
// figure that does not apply. Returns 0.
int ReportProgressEvent(std::string op_code,
                        int use_time,
                        float progress,
                        double cur_speed_kb,
                        int total_time);

}  // namespace reporter

#endif  // REPORTER_USAGE_REPORTER_H_
