/*
 * Clamps figures before truncating them to int, so percent, seconds and minutes never overflow the
 * cast.
 */
#include "launcher/progress_figures.h"

#include <climits>
#include <cmath>

int ClampedInt(double value, int low, int high) {
  // Negative infinity falls here; -3.7 gives 0.
  if (std::isnan(value) || value <= low)
    return low;
  if (value >= high)
    return high;
  return static_cast<int>(value);
}

int PercentOf(float fraction) {
  return ClampedInt(fraction * 100.0f, 0, 100);
}

int WholeSeconds(double seconds) {
  return ClampedInt(seconds, 0, INT_MAX);
}

int WholeMinutes(double seconds) {
  return ClampedInt(seconds / 60, 0, INT_MAX);
}
