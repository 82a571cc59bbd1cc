/*
 * Implements the process's single application object, which serves resources to the toolkit by
 * searching its providers from the newest one back. AddResProvider with a UI-definition id fills
 * the string and colour tables, the skin pool, the style classes and the per-kind default classes,
 * each from a resource of its own. Images are decoded only when first asked for and are then
 * cached under their type and name, so later calls skip both the providers and the decoder.
 * PrefetchLayoutImages can start that decoding early on worker threads, and LoadImage then takes
 * the finished result.
 */
#include "soui/app.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

#include "base/logging.h"
#include "platform/message_box.h"
#include "soui/window.h"

namespace SOUI {

namespace {

// Set by the constructor and cleared by the destructor, so a second application can be built only
// after the first one is gone.
SApplication* g_app = nullptr;

// Calls `visit` with the value of every attribute of `node` and its
// descendants whose name ends in "skin" (any letter case).
void ForEachSkinName(const pugi::xml_node& node,
                     const std::function<void(const std::string&)>& visit) {
  // kSuffixLength is 4 because sizeof counts the terminator. For "bkgndSkin" (length 9) the
  // comparison starts at offset 5, compares "Skin" without regard to case, and matches.
  constexpr char kSuffix[] = "skin";
  constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;
  for (pugi::xml_attribute attr : node.attributes()) {
    const size_t length = std::strlen(attr.name());
    // The length test keeps names shorter than four characters from pointing before the start of
    // the name.
    if (length >= kSuffixLength &&
        strcasecmp(attr.name() + length - kSuffixLength, kSuffix) == 0) {
      visit(attr.as_string());
    }
  }
  for (pugi::xml_node child : node.children())
    ForEachSkinName(child, visit);
}

}  // namespace

SApplication::SApplication(std::shared_ptr<IRenderFactory> render_factory,
                           std::string app_dir,
                           std::string host_class_name,
                           ISystemObjectRegister& system_register,
                           WindowSystem window_system)
    : render_factory_(std::move(render_factory)),
      app_dir_(std::move(app_dir)),
      host_class_name_(std::move(host_class_name)),
      window_system_(window_system) {
  CHECK(!g_app) << "one application per process";
  g_app = this;
  // The UI thread's font map, made first: it reads the font configuration
  // on a thread of its own while the toolkit, the resources and the first
  // window are set up, instead of at the first text of the first paint.
  pango_cairo_font_map_get_default();
  // Only GTK mode checks for a display; in offscreen mode has_display_ stays false.
  if (window_system_ == WindowSystem::kGtk)
    has_display_ = gtk_init_check(nullptr, nullptr);
  // Runs last, once g_app already points at this object and the toolkit is initialised.
  system_register.RegisterWindows(this);
}

SApplication::~SApplication() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // Removes the handler set up during registration, so no message box reaches an application that
  // has been destroyed.
  platform::SetMessageBoxHandler(nullptr);
  g_app = nullptr;
}

// static
SApplication* SApplication::getSingletonPtr() {
  return g_app;
}

bool SApplication::AddResProvider(std::unique_ptr<IResProvider> provider,
                                  const std::string& uidef) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!provider)
    return false;
  // The provider is kept even if loading the UI definition fails afterwards. Because lookups run
  // from the back, it also shadows older providers that hold the same ids.
  providers_.push_back(std::move(provider));
  if (uidef.empty())
    return true;
  return LoadUiDef(uidef);
}

bool SApplication::LoadSystemNamedResource(IResProvider* provider) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  std::string bytes;
  if (!provider || !provider->GetRawBuffer("UIDEF", "SYS_XML_SKIN", &bytes))
    return false;
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.data(), bytes.size()))
    return false;
  // The images of the system skins live in the same provider, which goes
  // away after this call: decode them now.
  for (pugi::xml_node node : doc.document_element().children()) {
    std::string type, name;
    const std::string src = node.attribute("src").as_string();
    std::string image;
    if (SplitResId(src, &type, &name) &&
        provider->GetRawBuffer(type, name, &image)) {
      auto bitmap = render_factory_ ? render_factory_->CreateBitmap() : nullptr;
      // A picture that fails to decode is skipped without a message, and its skin is loaded all
      // the same.
      if (bitmap && bitmap->LoadFromMemory(image.data(), image.size()) >= 0)
        images_[ResKey(type, name)] = bitmap;
    }
  }
  skins_.LoadSkins(this, doc.document_element());
  return true;
}

void SApplication::SetNamedID(const SNamedID* ids, int count) {
  // Nothing is sorted here. GetNamedID does a binary search, so the caller must pass the ids
  // already sorted by name.
  named_ids_.assign(ids, ids + count);
}

int SApplication::GetNamedID(const std::string& name) const {
  auto it = std::lower_bound(
      named_ids_.begin(), named_ids_.end(), name,
      [](const SNamedID& id, const std::string& n) { return id.name < n; });
  if (it != named_ids_.end() && it->name == name)
    return it->value;
  // Returns 0 for an unknown name, which cannot be told apart from an entry whose value is 0.
  return 0;
}

bool SApplication::GetRawBuffer(const std::string& res_id,
                                std::string* bytes) const {
  std::string type, name;
  if (!SplitResId(res_id, &type, &name))
    return false;
  // Newest first: when two providers both hold "IMG:logo", the one added last answers.
  for (auto it = providers_.rbegin(); it != providers_.rend(); ++it) {
    if ((*it)->GetRawBuffer(type, name, bytes))
      return true;
  }
  return false;
}

bool SApplication::LoadXmlDocument(pugi::xml_document* doc,
                                   const std::string& res_id) const {
  std::string bytes;
  if (!GetRawBuffer(res_id, &bytes)) {
    LOG(ERROR) << "resource " << res_id << " not found";
    return false;
  }
  pugi::xml_parse_result result = doc->load_buffer(bytes.data(), bytes.size());
  if (!result) {
    LOG(ERROR) << "resource " << res_id << ": " << result.description()
               << " at " << result.offset;
    return false;
  }
  return true;
}

std::shared_ptr<IBitmap> SApplication::LoadImage(const std::string& res_id) {
  std::string type, name;
  if (!SplitResId(res_id, &type, &name))
    return nullptr;
  // Lookup order is the cache, then a prefetched result, then decoding the resource here.
  const std::string key = ResKey(type, name);
  auto it = images_.find(key);
  if (it != images_.end())
    return it->second;
  if (cairo_surface_t* surface =
          prefetcher_ ? prefetcher_->Take(key) : nullptr) {
    // No null check is needed: a prefetcher exists only when the render factory gave a decoder
    // factory, so the render factory is set.
    std::shared_ptr<IBitmap> bitmap = render_factory_->CreateBitmap();
    bitmap->Adopt(surface);
    images_[key] = bitmap;
    return bitmap;
  }
  std::string bytes;
  // Failures are not cached, so a missing image is searched for again on every call.
  if (!render_factory_ || !GetRawBuffer(res_id, &bytes))
    return nullptr;
  std::shared_ptr<IBitmap> bitmap = render_factory_->CreateBitmap();
  if (!bitmap || bitmap->LoadFromMemory(bytes.data(), bytes.size()) < 0)
    return nullptr;
  images_[key] = bitmap;
  return bitmap;
}

bool SApplication::HasImage(const std::string& res_id) const {
  std::string type, name;
  if (!SplitResId(res_id, &type, &name))
    return false;
  // Counts images decoded earlier even when their provider is gone, such as the system skins.
  if (images_.count(ResKey(type, name)))
    return true;
  for (auto it = providers_.rbegin(); it != providers_.rend(); ++it) {
    if ((*it)->HasResource(type, name))
      return true;
  }
  return false;
}

void SApplication::PrefetchLayoutImages(const pugi::xml_node& layout,
                                        int scale) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  IImgDecoderFactory* decoder =
      render_factory_ ? render_factory_->GetImgDecoderFactory() : nullptr;
  if (!decoder)
    return;
  // Created once, using the decoder of the first call.
  if (!prefetcher_)
    prefetcher_ = std::make_unique<SImagePrefetcher>(decoder);
  ForEachSkinName(layout, [&](const std::string& skin_name) {
    const ISkinObj* skin = skins_.GetSkin(skin_name, scale);
    const std::string* res_id = skin ? skin->PendingImage() : nullptr;
    std::string type, name, bytes;
    if (!res_id || !SplitResId(*res_id, &type, &name))
      return;
    const std::string key = ResKey(type, name);
    // Skips keys that are already decoded, already started or not found, so each key is started at
    // most once.
    if (images_.count(key) || prefetcher_->IsStarted(key) ||
        !GetRawBuffer(*res_id, &bytes)) {
      return;
    }
    prefetcher_->Start(key, std::move(bytes));
  });
}

std::string SApplication::GetString(const std::string& name) const {
  auto it = strings_.find(name);
  return it == strings_.end() ? std::string() : it->second;
}

void SApplication::SetString(const std::string& name,
                             const std::string& value) {
  strings_[name] = value;
}

std::string SApplication::ResolveString(const std::string& value) const {
  // "@string/" is 8 characters long: "@string/title" looks up "title", and an unknown name gives
  // "".
  if (value.rfind("@string/", 0) == 0)
    return GetString(value.substr(8));
  return value;
}

bool SApplication::ParseColor(const std::string& value, uint32_t* argb) const {
  if (value.rfind("@color/", 0) == 0) {
    auto it = colors_.find(value.substr(7));
    // The colour table is looked up by name after "@color/" (7 characters). Its value is then
    // parsed in turn, so an entry may be another "@color/" reference.
    return it != colors_.end() && ParseColor(it->second, argb);
  }
  unsigned r = 0, g = 0, b = 0, a = 255;
  // "#ff000080" gives r=255, g=0, b=0, a=128, which is 0x80FF0000. The rgb forms keep an alpha of
  // 255.
  if (value.size() == 7 && value[0] == '#' &&
      sscanf(value.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
  } else if (value.size() == 9 && value[0] == '#' &&
             sscanf(value.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4) {
  } else if (sscanf(value.c_str(), "rgba(%u,%u,%u,%u)", &r, &g, &b, &a) == 4) {
  } else if (sscanf(value.c_str(), "rgb(%u,%u,%u)", &r, &g, &b) == 3) {
  } else {
    return false;
  }
  *argb = (std::min(a, 255u) << 24) | (std::min(r, 255u) << 16) |
          (std::min(g, 255u) << 8) | std::min(b, 255u);
  return true;
}

const std::map<std::string, std::string>* SApplication::GetStyle(
    const std::string& name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

std::string SApplication::GetDefaultClass(const std::string& kind) const {
  auto it = default_classes_.find(kind);
  return it == default_classes_.end() ? std::string() : it->second;
}

void SApplication::RegisterWindowClass(const std::string& name,
                                       const std::string& base_name,
                                       WindowFactory factory) {
  // Registering a name again replaces the earlier factory.
  factories_[name] = std::move(factory);
}

const ISkinObj* SApplication::GetSkin(const std::string& name,
                                      int scale) const {
  return skins_.GetSkin(name, scale);
}

std::unique_ptr<SWindow> SApplication::CreateWindowByName(
    const std::string& name) const {
  auto it = factories_.find(name);
  if (it == factories_.end())
    return nullptr;
  return it->second();
}

void SApplication::LoadValues(const pugi::xml_node& table,
                              std::map<std::string, std::string>* out) {
  for (pugi::xml_node node : table.children())
    (*out)[node.name()] = node.attribute("value").as_string();
}

bool SApplication::LoadUiDef(const std::string& uidef) {
  pugi::xml_document doc;
  if (!LoadXmlDocument(&doc, uidef))
    return false;
  pugi::xml_node root = doc.document_element();
  if (pugi::xml_node font = root.child("font")) {
    // When an attribute is absent, the current face or size is kept.
    font_face_ = font.attribute("face").as_string(font_face_.c_str());
    font_size_ = font.attribute("size").as_int(font_size_);
  }
  // The tables, each in a resource of its own.
  struct Table {
    const char* tag;
    std::map<std::string, std::string>* values;
  } tables[] = {{"string", &strings_}, {"color", &colors_}};
  for (const Table& t : tables) {
    pugi::xml_node node = root.child(t.tag);
    if (!node)
      continue;
    pugi::xml_document values;
    // A table resource that is missing or broken is logged and skipped. LoadUiDef returns false
    // only when the definition itself cannot be loaded.
    if (LoadXmlDocument(&values, node.attribute("src").as_string()))
      LoadValues(values.document_element(), t.values);
  }
  if (pugi::xml_node node = root.child("skin")) {
    pugi::xml_document skins;
    if (LoadXmlDocument(&skins, node.attribute("src").as_string()))
      skins_.LoadSkins(this, skins.document_element());
  }
  for (pugi::xml_node cls : root.child("style").children("class")) {
    // Classes with the same name merge, with later attributes overwriting earlier ones. The name
    // attribute itself is left out of the style.
    auto& style = styles_[cls.attribute("name").as_string()];
    for (pugi::xml_attribute attr : cls.attributes()) {
      if (std::strcmp(attr.name(), "name") != 0)
        style[attr.name()] = attr.as_string();
    }
  }
  for (pugi::xml_node kind : root.child("objattr").children())
    default_classes_[kind.name()] = kind.attribute("class").as_string();
  return true;
}

}  // namespace SOUI
