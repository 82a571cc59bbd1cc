#ifndef TOOLS_RESOURCE_COMPILER_ICON_FILE_H_
#define TOOLS_RESOURCE_COMPILER_ICON_FILE_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace resource_compiler {

// One image of an icon file and the directory data that describes it.
struct IconImage {
  uint8_t width = 0;  // 0 means 256
  uint8_t height = 0;
  uint8_t color_count = 0;
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  std::string bytes;
};

// Splits the bytes of an .ico file into its images. False with a message
// when the file is not an icon file or an image lies outside it.
bool ParseIconFile(const std::string& file,
                   std::vector<IconImage>* images,
                   std::string* error);

// The RT_GROUP_ICON data for `images`, the first of which becomes RT_ICON
// number `first_id`, the next `first_id` + 1, and so on.
std::string BuildIconGroup(const std::vector<IconImage>& images,
                           uint16_t first_id);

}  // namespace resource_compiler

#endif  // TOOLS_RESOURCE_COMPILER_ICON_FILE_H_
