/*
 * Addresses resources and holds them in memory: each lookup upper-cases type and name into one
 * "TYPE:NAME" map key through ResKey, so Add, GetRawBuffer and HasResource match regardless of
 * case.
 */
#include "soui/res_provider.h"

#include <ctype.h>

namespace SOUI {

std::string ResKey(std::string_view type, std::string_view name) {
  std::string key;
  key.reserve(type.size() + name.size() + 1);
  // The cast to unsigned char keeps toupper defined for negative char values.
  for (char c : type)
    key.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
  key.push_back(':');
  for (char c : name)
    key.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
  return key;
}

bool SplitResId(std::string_view id, std::string* type, std::string* name) {
  // Splits at the first colon, so a name may contain colons itself: "a:b:c" gives type "a" and
  // name "b:c".
  const size_t colon = id.find(':');
  if (colon == std::string_view::npos)
    return false;
  *type = std::string(id.substr(0, colon));
  *name = std::string(id.substr(colon + 1));
  return true;
}

void SResProviderMem::Add(std::string_view type,
                          std::string_view name,
                          std::string bytes) {
  // Adding the same key again, in any case, replaces the earlier bytes.
  resources_[ResKey(type, name)] = std::move(bytes);
}

bool SResProviderMem::GetRawBuffer(std::string_view type,
                                   std::string_view name,
                                   std::string* bytes) {
  auto it = resources_.find(ResKey(type, name));
  if (it == resources_.end())
    return false;
  *bytes = it->second;
  return true;
}

bool SResProviderMem::HasResource(std::string_view type,
                                  std::string_view name) {
  return resources_.count(ResKey(type, name)) != 0;
}

}  // namespace SOUI
