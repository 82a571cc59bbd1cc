#include "base/location.h"

#include <string.h>

namespace base {

std::string Location::ToString() const {
  const char* file = file_name_;
  if (const char* slash = strrchr(file, '/'))
    file = slash + 1;
  return std::string(function_name_) + "@" + file + ":" + std::to_string(line_);
}

}  // namespace base
