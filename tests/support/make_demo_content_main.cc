// make_demo_content: writes the demo game's server content (see
// demo_content.h) into a document root and prints the settings.ini
// sections that point the launcher's workers and reporter at it.
//
//   make_demo_content <document root> <host:port>

#include <cstdio>
#include <string>

#include "tests/support/demo_content.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_demo_content <document root> <host:port>\n");
    return 2;
  }
  suite_test::DemoContentOptions options;
  options.host = argv[2];
  suite_test::DemoContent content;
  std::string error;
  if (!suite_test::WriteDemoContent(argv[1], options, &content, &error)) {
    fprintf(stderr, "make_demo_content: %s\n", error.c_str());
    return 1;
  }
  fputs(suite_test::DemoServerSettings(options.host).c_str(), stdout);
  return 0;
}
