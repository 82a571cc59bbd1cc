#ifndef BASE_THREADING_SEQUENCE_CHECKER_H_
#define BASE_THREADING_SEQUENCE_CHECKER_H_

#include "base/threading/thread_checker.h"

#endif  // BASE_THREADING_SEQUENCE_CHECKER_H_
