/*
 * Wraps a pthread key so each thread reads and writes its own pointer, then builds a per-thread
 * flag on it. The key is made with no destructor callback, so pointers left in it are never freed
 * by it.
 */
#ifndef BASE_THREADING_THREAD_LOCAL_H_
#define BASE_THREADING_THREAD_LOCAL_H_

#include <pthread.h>

namespace base {

// A per-thread pointer slot (not owned).
template <typename T>
class ThreadLocalPointer {
 public:
  ThreadLocalPointer() { pthread_key_create(&key_, nullptr); }
  ThreadLocalPointer(const ThreadLocalPointer&) = delete;
  ThreadLocalPointer& operator=(const ThreadLocalPointer&) = delete;
  ~ThreadLocalPointer() { pthread_key_delete(key_); }

  T* Get() const { return static_cast<T*>(pthread_getspecific(key_)); }
  void Set(T* ptr) {
    pthread_setspecific(key_, const_cast<void*>(static_cast<const void*>(ptr)));
  }

 private:
  pthread_key_t key_;
};

class ThreadLocalBoolean {
 public:
  bool Get() const { return tlp_.Get() != nullptr; }
  // Any non-null pointer means true; the object's own address serves.
  void Set(bool val) { tlp_.Set(val ? this : nullptr); }

 private:
  ThreadLocalPointer<void> tlp_;
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_LOCAL_H_
