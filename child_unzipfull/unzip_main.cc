// QVUnZip.exe: the unzip worker.

#include "child_unzipfull/unzip_process_thread_impl.h"
#include "fetra/src/content/child/child_process_main.h"

int main(int argc, char** argv) {
  // Runs the child process with UnZipProcessThreadImpl as its thread class, returning its exit
  // code.
  return content::ChildProcessMain<unzip::UnZipProcessThreadImpl>(argc, argv);
}
