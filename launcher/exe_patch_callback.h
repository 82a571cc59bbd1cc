#ifndef LAUNCHER_EXE_PATCH_CALLBACK_H_
#define LAUNCHER_EXE_PATCH_CALLBACK_H_

#include <string>

// Receives the patch applier's messages, on the thread that applies the
// patch. Levels: 0 a step of the work, 1 the file was applied completely,
// 2 an error.
class ExePatchCallbackInterface {
 public:
  enum Level { kInfo = 0, kFinished = 1, kError = 2 };

  virtual void OnPatchMessage(int level, const std::u16string& text) = 0;

 protected:
  virtual ~ExePatchCallbackInterface() = default;
};

#endif  // LAUNCHER_EXE_PATCH_CALLBACK_H_
