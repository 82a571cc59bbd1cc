#ifndef TESTS_SUPPORT_TEST_DATA_H_
#define TESTS_SUPPORT_TEST_DATA_H_

#include <string>

namespace suite_test {

// The MD5 of `data` as 32 lower-case hexadecimal digits, as the lists carry
// it.
std::string Md5Hex(const std::string& data);

// One gzip member holding `text`.
std::string Gzip(const std::string& text);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_TEST_DATA_H_
