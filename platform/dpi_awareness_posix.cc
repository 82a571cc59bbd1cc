/*
 * Declines every DPI mode request: nothing changes and false comes back.
 */
#include "platform/dpi_awareness.h"

namespace platform {

bool SetDpiAwarenessContext(int context) {
  return false;
}

}  // namespace platform
