// The machine description of a usage record: eight probes that each answer
// in every case (an empty text, an empty list or 0 when the system does not
// tell) and keep no state, so several report threads may ask at once.

#ifndef PLATFORM_SYSTEM_INFO_SYSTEM_INFO_H_
#define PLATFORM_SYSTEM_INFO_SYSTEM_INFO_H_

#include <string>
#include <vector>

#include "platform/system_info/system_info_rules.h"

namespace platform {

// The C library's ctime text of the current local time, newline included.
std::string GetNowText();

// The operating-system description ("Debian GNU/Linux 12 (bookworm) Linux
// 6.1.0-18-amd64 64-Bit ").
std::string GetOsInfo();

// The clock of processor `processor_index` in MHz, rounded to a multiple of
// 100: its rated clock when the system tells it, else its current clock.
unsigned int GetCpuMhz(int processor_index);

// The processor brand text from the processor identification instruction.
std::string GetCpuDesc();

// The number of logical processors.
int GetCpuCount();

// Physical memory in MB plus 128, rounded down to a multiple of 512.
unsigned int GetTotalRamMb();

// The display adapters' descriptions, the first one rewritten for the
// record (see RewriteVideoCardInfo()).
std::vector<std::string> GetVideoCardInfo();

// The wired Ethernet adapters' addresses ("02-fc-00-00-00-01").
std::vector<std::string> GetMacAddr();

// The kernel's own version report of the other desktop system; a record of
// zeros here, where there is none.
RtlOsVersion GetRtlOsVersion();

}  // namespace platform

#endif  // PLATFORM_SYSTEM_INFO_SYSTEM_INFO_H_
