#include "base/task_annotator.h"

#include <string.h>

#include <utility>

#include "base/pending_task.h"

namespace base {

namespace {

// Points at a copy on the stack of RunTask. A plain pointer in static TLS:
// readable from a signal handler.
thread_local const Location* g_running_task = nullptr;

// Copies as much of `text` as fits before the buffer's last byte and keeps
// the buffer terminated after each piece.
void AppendText(char* buffer, size_t size, size_t* pos, const char* text) {
  for (; *text && *pos + 1 < size; ++text)
    buffer[(*pos)++] = *text;
  buffer[*pos] = '\0';
}

void AppendNumber(char* buffer, size_t size, size_t* pos, int value) {
  char digits[16];
  size_t i = sizeof(digits) - 1;
  digits[i] = '\0';
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  do {
    digits[--i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude && i > 1);
  if (value < 0)
    digits[--i] = '-';
  AppendText(buffer, size, pos, digits + i);
}

}  // namespace

// static
void TaskAnnotator::RunTask(PendingTask* pending_task) {
  const Location* outer = g_running_task;
  const Location posted_from = pending_task->posted_from;
  g_running_task = &posted_from;
  {
    OnceClosure task = std::move(pending_task->task);
    std::move(task).Run();
  }
  g_running_task = outer;
}

// static
const Location* TaskAnnotator::CurrentTaskPostedFrom() {
  return g_running_task;
}

// static
size_t TaskAnnotator::FormatCurrentTaskPostedFrom(char* buffer, size_t size) {
  if (!buffer || size == 0)
    return 0;
  size_t pos = 0;
  if (const Location* from = g_running_task) {
    const char* file = from->file_name();
    if (const char* slash = strrchr(file, '/'))
      file = slash + 1;
    AppendText(buffer, size, &pos, from->function_name());
    AppendText(buffer, size, &pos, "@");
    AppendText(buffer, size, &pos, file);
    AppendText(buffer, size, &pos, ":");
    AppendNumber(buffer, size, &pos, from->line_number());
  }
  buffer[pos] = '\0';
  return pos;
}

}  // namespace base
