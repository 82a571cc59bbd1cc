/*
 * Looks resources up in a platform resource module; both methods answer false without a module,
 * and FindResource takes the name before the type.
 */
#include "soui/res_provider_pe.h"

namespace SOUI {

bool SResProviderPE::GetRawBuffer(std::string_view type,
                                  std::string_view name,
                                  std::string* bytes) {
  if (!module_)
    return false;
  platform::ResourceHandle res = platform::FindResource(
      module_, platform::ResourceId(name), platform::ResourceId(type));
  if (!res)
    return false;
  const void* data = platform::LoadResource(module_, res);
  const uint32_t size = platform::SizeofResource(module_, res);
  // Copies the resource's bytes into the caller's string, so the result does not point into the
  // module.
  bytes->assign(static_cast<const char*>(data), size);
  return true;
}

bool SResProviderPE::HasResource(std::string_view type, std::string_view name) {
  return module_ && platform::FindResource(module_, platform::ResourceId(name),
                                           platform::ResourceId(type));
}

}  // namespace SOUI
