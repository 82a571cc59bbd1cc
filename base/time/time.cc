/*
 * Implements the clock reads and the conversions between the microsecond counts and POSIX
 * timespec, time_t, doubles and broken-down calendar fields. Negative values are floored rather
 * than truncated, so times before 1970 land in the right second, and building a Time from calendar
 * fields is checked by exploding the result again.
 */
#include "base/time/time.h"

#include <sys/time.h>

namespace base {

struct timespec TimeDelta::ToTimeSpec() const {
  struct timespec ts = {0, 0};
  // Zero and negative spans both give {0, 0}; e.g. 1,500,000 us gives tv_sec 1 and tv_nsec
  // 500,000,000.
  if (delta_ <= 0)
    return ts;
  ts.tv_sec = static_cast<time_t>(delta_ / 1000000);
  ts.tv_nsec = static_cast<long>((delta_ % 1000000) * 1000);
  return ts;
}

TimeTicks TimeTicks::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return TimeTicks(static_cast<int64_t>(ts.tv_sec) * 1000000 +
                   ts.tv_nsec / 1000);
}

Time Time::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return FromTimeSpec(ts);
}

int64_t Time::ToJavaTime() const {
  int64_t ms = us_ / 1000;
  // Floors: -1500 us gives -1 by division, and the negative remainder turns it into -2.
  if (us_ % 1000 < 0)
    --ms;
  return ms;
}

Time Time::FromTimeSpec(const struct timespec& ts) {
  return Time(static_cast<int64_t>(ts.tv_sec) * kMicrosecondsPerSecond +
              ts.tv_nsec / 1000);
}

Time Time::FromTimeT(time_t t) {
  return Time(static_cast<int64_t>(t) * kMicrosecondsPerSecond);
}

time_t Time::ToTimeT() const {
  // Round towards negative infinity so that times before the epoch work.
  int64_t seconds = us_ / kMicrosecondsPerSecond;
  if (us_ % kMicrosecondsPerSecond < 0)
    --seconds;
  return static_cast<time_t>(seconds);
}

Time Time::FromDoubleT(double t) {
  return Time(static_cast<int64_t>(t * kMicrosecondsPerSecond));
}

double Time::ToDoubleT() const {
  return static_cast<double>(us_) / kMicrosecondsPerSecond;
}

namespace {

void Explode(int64_t us, bool local, Time::Exploded* exploded) {
  int64_t seconds = us / Time::kMicrosecondsPerSecond;
  int64_t micros = us % Time::kMicrosecondsPerSecond;
  // Floors before splitting: -1 us becomes seconds -1 and micros 999999, i.e. 23:59:59.999 on
  // 1969-12-31 in UTC.
  if (micros < 0) {
    --seconds;
    micros += Time::kMicrosecondsPerSecond;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm tm = {};
  if (local)
    localtime_r(&t, &tm);
  else
    gmtime_r(&t, &tm);
  exploded->year = tm.tm_year + 1900;
  exploded->month = tm.tm_mon + 1;
  exploded->day_of_week = tm.tm_wday;
  exploded->day_of_month = tm.tm_mday;
  exploded->hour = tm.tm_hour;
  exploded->minute = tm.tm_min;
  exploded->second = tm.tm_sec;
  exploded->millisecond = static_cast<int>(micros / 1000);
}

bool FromExploded(bool local, const Time::Exploded& e, Time* time) {
  if (!e.HasValidValues()) {
    *time = Time();
    return false;
  }
  struct tm tm = {};
  tm.tm_year = e.year - 1900;
  tm.tm_mon = e.month - 1;
  tm.tm_mday = e.day_of_month;
  tm.tm_hour = e.hour;
  tm.tm_min = e.minute;
  tm.tm_sec = e.second;
  // Lets mktime work out whether daylight saving applies to the given local time.
  tm.tm_isdst = -1;
  time_t seconds = local ? mktime(&tm) : timegm(&tm);
  *time = Time::FromTimeT(seconds) + TimeDelta::FromMilliseconds(e.millisecond);
  // Reject dates that the C library normalised (Feb 30 and the like).
  Time::Exploded check;
  if (local)
    time->LocalExplode(&check);
  else
    time->UTCExplode(&check);
  // Feb 30 is normalised to early March, so the month read back differs and the call fails.
  if (check.year != e.year || check.month != e.month ||
      check.day_of_month != e.day_of_month || check.minute != e.minute ||
      check.second != e.second) {
    *time = Time();
    return false;
  }
  return true;
}

}  // namespace

bool Time::Exploded::HasValidValues() const {
  // Only ranges are checked here, so day 31 passes for any month; the round trip in FromExploded
  // catches the rest. Second 60 is accepted.
  return month >= 1 && month <= 12 && day_of_month >= 1 && day_of_month <= 31 &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
         second >= 0 && second <= 60 && millisecond >= 0 && millisecond <= 999;
}

void Time::LocalExplode(Exploded* exploded) const {
  Explode(us_, true, exploded);
}

void Time::UTCExplode(Exploded* exploded) const {
  Explode(us_, false, exploded);
}

bool Time::FromLocalExploded(const Exploded& exploded, Time* time) {
  return FromExploded(true, exploded, time);
}

bool Time::FromUTCExploded(const Exploded& exploded, Time* time) {
  return FromExploded(false, exploded, time);
}

}  // namespace base
