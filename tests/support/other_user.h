// Another user of the machine, for tests of what one user can do to
// another: a child process that becomes the user "nobody" and holds
// something until the object goes. Needs root.

#ifndef TESTS_SUPPORT_OTHER_USER_H_
#define TESTS_SUPPORT_OTHER_USER_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace suite_test {

class OtherUserProcess {
 public:
  static constexpr uid_t kUid = 65534;

  // Forks a child that becomes the other user (its groups too), with
  // XDG_RUNTIME_DIR at a folder of that user's own, and runs `hold` there;
  // the child then keeps what it holds until this object goes.
  explicit OtherUserProcess(const std::function<bool()>& hold);
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;
  // Lets the child end, waits for it and removes its folder.
  ~OtherUserProcess();

  // Whether the child became the other user and `hold` returned true; an
  // explanation in `error` otherwise.
  bool held(std::string* error) const;

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  char result_ = 0;
  std::string runtime_dir_;
};

// Binds `name` in the abstract socket namespace, which every user of the
// machine shares, for the life of the process; whether it could.
bool BindAbstractSocketName(const std::string& name);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_OTHER_USER_H_
