#ifndef COMPONENTS_ARCHIVE_BIT7Z_BIT_EXCEPTION_H_
#define COMPONENTS_ARCHIVE_BIT7Z_BIT_EXCEPTION_H_

#include <stdexcept>
#include <string>

namespace bit7z {

// Codes of BitException besides the library's own sevenzip::Result values.
enum BitErrorCode : int {
  kLoadLibraryFailed = 1000,
  kCreateObjectMissing = 1001,
};

// The kit's error. It is thrown inside the program that links the kit only
// (the library file itself reports result codes) and is caught by the code
// that started the extraction.
class BitException : public std::runtime_error {
 public:
  BitException(const std::string& message, int code)
      : std::runtime_error(message), code_(code) {}

  // A sevenzip::Result or a BitErrorCode.
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace bit7z

#endif  // COMPONENTS_ARCHIVE_BIT7Z_BIT_EXCEPTION_H_
