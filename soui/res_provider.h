// Resource providers: where the toolkit finds the bytes of a resource
// addressed "TYPE:NAME" (type and name case-insensitive).

#ifndef SOUI_RES_PROVIDER_H_
#define SOUI_RES_PROVIDER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace SOUI {

class IResProvider {
 public:
  virtual ~IResProvider() = default;
  // The bytes of `type`:`name`; false when the provider has none.
  virtual bool GetRawBuffer(std::string_view type,
                            std::string_view name,
                            std::string* bytes) = 0;
  // Whether the provider holds `type`:`name`, without copying its bytes.
  virtual bool HasResource(std::string_view type, std::string_view name) = 0;
};

// Resources held in memory, added by the program (tests, built-in
// templates).
class SResProviderMem : public IResProvider {
 public:
  void Add(std::string_view type, std::string_view name, std::string bytes);
  bool GetRawBuffer(std::string_view type,
                    std::string_view name,
                    std::string* bytes) override;
  bool HasResource(std::string_view type, std::string_view name) override;

 private:
  std::map<std::string, std::string> resources_;  // "TYPE:NAME" upper-case
};

// Splits "TYPE:NAME" into its parts; false without a colon.
bool SplitResId(std::string_view id, std::string* type, std::string* name);
// Upper-case form used to compare resource types and names.
std::string ResKey(std::string_view type, std::string_view name);

}  // namespace SOUI

#endif  // SOUI_RES_PROVIDER_H_
