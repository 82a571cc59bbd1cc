#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

#include "base/callback_forward.h"

#endif  // BASE_CALLBACK_H_
