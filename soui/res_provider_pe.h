// A resource provider over the resource table of a module: the running
// executable, or a library loaded by name (platform/resource.h).

#ifndef SOUI_RES_PROVIDER_PE_H_
#define SOUI_RES_PROVIDER_PE_H_

#include "platform/resource.h"
#include "soui/res_provider.h"

namespace SOUI {

class SResProviderPE : public IResProvider {
 public:
  // The module stays owned by the caller and must outlive the provider.
  explicit SResProviderPE(platform::ResourceModule module) : module_(module) {}
  bool GetRawBuffer(std::string_view type,
                    std::string_view name,
                    std::string* bytes) override;
  bool HasResource(std::string_view type, std::string_view name) override;

 private:
  platform::ResourceModule module_;
};

}  // namespace SOUI

#endif  // SOUI_RES_PROVIDER_PE_H_
