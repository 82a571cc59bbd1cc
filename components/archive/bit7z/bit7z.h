#ifndef COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_H_
#define COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_H_

// The extraction kit over the 7-Zip library file "7za.dll".

#include "components/archive/bit7z/bit7z_library.h"  // IWYU pragma: export
#include "components/archive/bit7z/bit_exception.h"  // IWYU pragma: export
#include "components/archive/bit7z/bit_extractor.h"  // IWYU pragma: export

#endif  // COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_H_
