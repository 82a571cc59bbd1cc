#include "launcher/ui/network_pic.h"

#include "soui/app.h"

bool NetWorkPic::SetAttribute(const std::string& name,
                              const std::string& value,
                              bool loading) {
  if (name != "url")
    return SOUI::SImageWnd::SetAttribute(name, value, loading);
  pictures_.set_address(value);
  // At once, also while the layout is still being read.
  LoadPicture(GetScale());
  return true;
}

void NetWorkPic::OnScaleChanged(int scale) {
  SOUI::SImageWnd::OnScaleChanged(scale);
  LoadPicture(scale);
}

void NetWorkPic::LoadPicture(int scale) {
  const PictureBytes* bytes = pictures_.BytesForScale(scale);
  if (!bytes)
    return;
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  SOUI::IRenderFactory* factory = app ? app->GetRenderFactory() : nullptr;
  std::shared_ptr<SOUI::IBitmap> bitmap =
      factory ? factory->CreateBitmap() : nullptr;
  if (!bitmap)
    return;
  if (bitmap->LoadFromMemory(bytes->data.data(), bytes->count) < 0)
    return;
  SetImage(std::move(bitmap), false);
}
