/*
 * Macros that delete a type's copy constructor and copy assignment, optionally also its default
 * constructor; arraysize gives std::size of an array, and ignore_result discards a value.
 */
#ifndef BASE_MACROS_H_
#define BASE_MACROS_H_

#include <stddef.h>

#include <iterator>

#define DISALLOW_COPY(TypeName) TypeName(const TypeName&) = delete
#define DISALLOW_ASSIGN(TypeName) TypeName& operator=(const TypeName&) = delete
#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  DISALLOW_COPY(TypeName);                 \
  DISALLOW_ASSIGN(TypeName)
#define DISALLOW_IMPLICIT_CONSTRUCTORS(TypeName) \
  TypeName() = delete;                           \
  DISALLOW_COPY_AND_ASSIGN(TypeName)

#define arraysize(array) (std::size(array))

template <typename T>
inline void ignore_result(const T&) {}

#endif  // BASE_MACROS_H_
