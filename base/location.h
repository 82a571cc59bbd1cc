#ifndef BASE_LOCATION_H_
#define BASE_LOCATION_H_

#include <string>

namespace base {

// Where a task was posted from (function, file and line). Holds pointers to
// string literals only.
class Location {
 public:
  constexpr Location() = default;
  constexpr Location(const char* function_name, const char* file_name, int line)
      : function_name_(function_name), file_name_(file_name), line_(line) {}

  const char* function_name() const { return function_name_; }
  const char* file_name() const { return file_name_; }
  int line_number() const { return line_; }

  // "Function@file.cc:123".
  std::string ToString() const;

  static Location Current(const char* function_name,
                          const char* file_name,
                          int line) {
    return Location(function_name, file_name, line);
  }

 private:
  const char* function_name_ = "unknown";
  const char* file_name_ = "unknown";
  int line_ = -1;
};

}  // namespace base

#define FROM_HERE ::base::Location::Current(__func__, __FILE__, __LINE__)

#endif  // BASE_LOCATION_H_
