/*
 * Wraps GCC/Clang attributes and builtins in macros for unused-result warnings, unused markers,
 * inlining control, printf format checks and branch hints.
 */
#ifndef BASE_COMPILER_SPECIFIC_H_
#define BASE_COMPILER_SPECIFIC_H_

#define WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#define ALLOW_UNUSED_LOCAL(x) (void)(x)
#define ALLOW_UNUSED_TYPE __attribute__((unused))
#define NOINLINE __attribute__((noinline))
#define ALWAYS_INLINE inline __attribute__((always_inline))
#define PRINTF_FORMAT(format_param, dots_param) \
  __attribute__((format(printf, format_param, dots_param)))
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

#endif  // BASE_COMPILER_SPECIFIC_H_
