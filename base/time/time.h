/*
 * Defines three 64-bit microsecond value types: TimeDelta for spans, TimeTicks for readings of the
 * monotonic clock and Time for wall-clock time since the Unix epoch. Subtracting two TimeTicks or
 * two Times gives a TimeDelta, and adding a TimeDelta moves either one; there is no direct
 * conversion between TimeTicks and Time. Constructors from raw counts are private, so the From*
 * factories and FromInternalValue are the way in, and zero doubles as the null value for both
 * points in time.
 */
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <stdint.h>
#include <time.h>

#include <limits>
#include <string>

namespace base {

// A span of time in microseconds.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;

  static constexpr TimeDelta FromDays(int64_t d) {
    // Each unit factory multiplies by the microseconds in one unit, e.g. FromDays(1) gives
    // 86,400,000,000.
    return TimeDelta(d * 86400000000LL);
  }
  static constexpr TimeDelta FromHours(int64_t h) {
    return TimeDelta(h * 3600000000LL);
  }
  static constexpr TimeDelta FromMinutes(int64_t m) {
    return TimeDelta(m * 60000000LL);
  }
  static constexpr TimeDelta FromSeconds(int64_t s) {
    return TimeDelta(s * 1000000);
  }
  static constexpr TimeDelta FromMilliseconds(int64_t ms) {
    return TimeDelta(ms * 1000);
  }
  static constexpr TimeDelta FromMicroseconds(int64_t us) {
    return TimeDelta(us);
  }
  static constexpr TimeDelta FromNanoseconds(int64_t ns) {
    // Integer division truncates toward zero, so 999 ns gives zero and -1500 ns gives -1 us.
    return TimeDelta(ns / 1000);
  }
  static constexpr TimeDelta FromSecondsD(double s) {
    // The cast truncates toward zero: FromSecondsD(0.0000009) is 0.9 us and gives zero.
    return TimeDelta(static_cast<int64_t>(s * 1e6));
  }
  static constexpr TimeDelta FromMillisecondsD(double ms) {
    return TimeDelta(static_cast<int64_t>(ms * 1e3));
  }
  static constexpr TimeDelta FromInternalValue(int64_t us) {
    return TimeDelta(us);
  }
  static constexpr TimeDelta Max() {
    // Max and Min are sentinels; is_max tests only the upper one.
    return TimeDelta(std::numeric_limits<int64_t>::max());
  }
  static constexpr TimeDelta Min() {
    return TimeDelta(std::numeric_limits<int64_t>::min());
  }

  constexpr bool is_zero() const { return delta_ == 0; }
  constexpr bool is_positive() const { return delta_ > 0; }
  constexpr bool is_negative() const { return delta_ < 0; }
  constexpr bool is_max() const {
    return delta_ == std::numeric_limits<int64_t>::max();
  }

  constexpr int InDays() const {
    // Truncates toward zero and narrows to int: 47 hours gives InDays 1, -47 hours gives -1.
    return static_cast<int>(delta_ / 86400000000LL);
  }
  constexpr int InHours() const {
    return static_cast<int>(delta_ / 3600000000LL);
  }
  constexpr int InMinutes() const {
    return static_cast<int>(delta_ / 60000000LL);
  }
  constexpr int64_t InSeconds() const { return delta_ / 1000000; }
  constexpr double InSecondsF() const {
    return static_cast<double>(delta_) / 1e6;
  }
  constexpr int64_t InMilliseconds() const { return delta_ / 1000; }
  constexpr int64_t InMillisecondsRoundedUp() const {
    // Rounds away from zero only for positive spans: 1001 us gives 2, while -1001 us gives -1 like
    // InMilliseconds.
    return delta_ >= 0 ? (delta_ + 999) / 1000 : delta_ / 1000;
  }
  constexpr double InMillisecondsF() const {
    return static_cast<double>(delta_) / 1e3;
  }
  constexpr int64_t InMicroseconds() const { return delta_; }
  constexpr int64_t InNanoseconds() const { return delta_ * 1000; }
  constexpr int64_t ToInternalValue() const { return delta_; }

  // A timespec for the span (negative spans give zero).
  struct timespec ToTimeSpec() const;

  constexpr TimeDelta operator+(TimeDelta o) const {
    return TimeDelta(delta_ + o.delta_);
  }
  constexpr TimeDelta operator-(TimeDelta o) const {
    return TimeDelta(delta_ - o.delta_);
  }
  constexpr TimeDelta operator-() const { return TimeDelta(-delta_); }
  constexpr TimeDelta& operator+=(TimeDelta o) {
    delta_ += o.delta_;
    return *this;
  }
  constexpr TimeDelta& operator-=(TimeDelta o) {
    delta_ -= o.delta_;
    return *this;
  }
  constexpr TimeDelta operator*(int64_t a) const {
    return TimeDelta(delta_ * a);
  }
  constexpr TimeDelta operator/(int64_t a) const {
    return TimeDelta(delta_ / a);
  }
  // Counts whole divisors: 2500 ms / 1 s gives 2; a zero divisor is undefined, as for any integer
  // division.
  constexpr int64_t operator/(TimeDelta o) const { return delta_ / o.delta_; }
  constexpr TimeDelta operator%(TimeDelta o) const {
    // Takes the sign of the dividend, as C++ % does: -2500 ms % 1 s is -500 ms.
    return TimeDelta(delta_ % o.delta_);
  }

  constexpr bool operator==(TimeDelta o) const { return delta_ == o.delta_; }
  constexpr bool operator!=(TimeDelta o) const { return delta_ != o.delta_; }
  constexpr bool operator<(TimeDelta o) const { return delta_ < o.delta_; }
  constexpr bool operator<=(TimeDelta o) const { return delta_ <= o.delta_; }
  constexpr bool operator>(TimeDelta o) const { return delta_ > o.delta_; }
  constexpr bool operator>=(TimeDelta o) const { return delta_ >= o.delta_; }

 private:
  explicit constexpr TimeDelta(int64_t us) : delta_(us) {}
  int64_t delta_ = 0;
};

// Lets the factor come first, as in 3 * delta.
constexpr TimeDelta operator*(int64_t a, TimeDelta d) {
  return d * a;
}

// A monotonic clock reading (CLOCK_MONOTONIC), in microseconds.
class TimeTicks {
 public:
  constexpr TimeTicks() = default;
  static TimeTicks Now();
  static constexpr TimeTicks FromInternalValue(int64_t us) {
    return TimeTicks(us);
  }
  static constexpr TimeTicks Max() {
    return TimeTicks(std::numeric_limits<int64_t>::max());
  }

  // A zero reading counts as null, which is also what a default-constructed TimeTicks holds.
  constexpr bool is_null() const { return us_ == 0; }
  constexpr bool is_max() const {
    return us_ == std::numeric_limits<int64_t>::max();
  }
  constexpr int64_t ToInternalValue() const { return us_; }
  // Exposes the raw reading as a span since the clock's zero point, whose meaning is set by
  // CLOCK_MONOTONIC, not by this code.
  constexpr TimeDelta since_origin() const {
    return TimeDelta::FromMicroseconds(us_);
  }

  constexpr TimeDelta operator-(TimeTicks o) const {
    return TimeDelta::FromMicroseconds(us_ - o.us_);
  }
  constexpr TimeTicks operator+(TimeDelta d) const {
    return TimeTicks(us_ + d.InMicroseconds());
  }
  constexpr TimeTicks operator-(TimeDelta d) const {
    return TimeTicks(us_ - d.InMicroseconds());
  }
  constexpr TimeTicks& operator+=(TimeDelta d) {
    us_ += d.InMicroseconds();
    return *this;
  }
  constexpr TimeTicks& operator-=(TimeDelta d) {
    us_ -= d.InMicroseconds();
    return *this;
  }

  constexpr bool operator==(TimeTicks o) const { return us_ == o.us_; }
  constexpr bool operator!=(TimeTicks o) const { return us_ != o.us_; }
  constexpr bool operator<(TimeTicks o) const { return us_ < o.us_; }
  constexpr bool operator<=(TimeTicks o) const { return us_ <= o.us_; }
  constexpr bool operator>(TimeTicks o) const { return us_ > o.us_; }
  constexpr bool operator>=(TimeTicks o) const { return us_ >= o.us_; }

 private:
  // Same private-constructor rule as Time and TimeDelta.
  explicit constexpr TimeTicks(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

// Wall-clock time, in microseconds since the Unix epoch (1970-01-01 UTC).
// A null Time (0) means "unset".
class Time {
 public:
  // Broken-down time; month 1-12, day_of_week 0 (Sunday)-6.
  struct Exploded {
    // Every field starts at zero, so a default Exploded fails HasValidValues because month and
    // day_of_month are zero.
    int year = 0;
    int month = 0;
    int day_of_week = 0;
    int day_of_month = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool HasValidValues() const;
  };

  static constexpr int64_t kMicrosecondsPerSecond = 1000000;
  static constexpr int64_t kMillisecondsPerSecond = 1000;
  // Microseconds between 1601-01-01 and 1970-01-01 (the FILETIME origin).
  static constexpr int64_t kTimeTToMicrosecondsOffset = 11644473600000000LL;

  constexpr Time() = default;
  static Time Now();
  // The epoch is value 0, so UnixEpoch().is_null() is true.
  static constexpr Time UnixEpoch() { return Time(0); }
  static constexpr Time FromInternalValue(int64_t us) { return Time(us); }
  static Time FromTimeT(time_t t);
  static Time FromDoubleT(double t);
  static Time FromTimeSpec(const struct timespec& ts);
  // Both return false and set *time to null when the fields are out of range or do not survive a
  // round trip.
  static bool FromLocalExploded(const Exploded& exploded, Time* time);
  static bool FromUTCExploded(const Exploded& exploded, Time* time);

  // Null and the epoch are the same value; a Time exactly at 1970-01-01 00:00:00 UTC reads as
  // unset.
  constexpr bool is_null() const { return us_ == 0; }
  constexpr int64_t ToInternalValue() const { return us_; }
  time_t ToTimeT() const;
  double ToDoubleT() const;
  int64_t ToJavaTime() const;  // Milliseconds since the Unix epoch.
  void LocalExplode(Exploded* exploded) const;
  void UTCExplode(Exploded* exploded) const;

  // Gives a negative span when o is later.
  constexpr TimeDelta operator-(Time o) const {
    return TimeDelta::FromMicroseconds(us_ - o.us_);
  }
  constexpr Time operator+(TimeDelta d) const {
    return Time(us_ + d.InMicroseconds());
  }
  constexpr Time operator-(TimeDelta d) const {
    return Time(us_ - d.InMicroseconds());
  }
  constexpr Time& operator+=(TimeDelta d) {
    us_ += d.InMicroseconds();
    return *this;
  }
  constexpr Time& operator-=(TimeDelta d) {
    us_ -= d.InMicroseconds();
    return *this;
  }

  constexpr bool operator==(Time o) const { return us_ == o.us_; }
  constexpr bool operator!=(Time o) const { return us_ != o.us_; }
  constexpr bool operator<(Time o) const { return us_ < o.us_; }
  constexpr bool operator<=(Time o) const { return us_ <= o.us_; }
  constexpr bool operator>(Time o) const { return us_ > o.us_; }
  constexpr bool operator>=(Time o) const { return us_ >= o.us_; }

 private:
  // Private so raw counts enter only through FromInternalValue and the other factories.
  explicit constexpr Time(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

}  // namespace base

#endif  // BASE_TIME_TIME_H_
