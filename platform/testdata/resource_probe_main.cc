// Test fixture: prints "TYPE NAME SIZE" for every resource of its own
// executable, then the bytes of the resource named by its arguments
// (TYPE NAME) when given.

#include <stdio.h>

#include "platform/resource.h"

namespace {

bool PrintName(platform::ResourceModule module,
               const platform::ResourceId& type,
               const platform::ResourceId& name,
               intptr_t) {
  platform::ResourceHandle res = platform::FindResource(module, name, type);
  printf("%s %s %u\n", type.ToString().c_str(), name.ToString().c_str(),
         platform::SizeofResource(module, res));
  return true;
}

bool PrintType(platform::ResourceModule module,
               const platform::ResourceId& type,
               intptr_t) {
  return platform::EnumResourceNames(module, type, &PrintName, 0);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ResourceModule self = platform::GetExecutableModule();
  platform::EnumResourceTypes(self, &PrintType, 0);
  if (argc == 3) {
    platform::ResourceHandle res =
        platform::FindResource(self, argv[2], argv[1]);
    if (!res)
      return 2;
    fwrite(platform::LoadResource(self, res), 1,
           platform::SizeofResource(self, res), stdout);
  }
  return 0;
}
