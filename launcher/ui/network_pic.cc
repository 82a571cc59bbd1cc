#include "launcher/ui/network_pic.h"

#include <utility>
#include <vector>

#include "base/bind.h"
#include "base/location.h"
#include "base/thread_task_runner_handle.h"
#include "base/threading/thread.h"
#include "launcher/ui/network_pic_size.h"
#include "soui/app.h"

namespace {

// On the decode thread: fills `bitmap` from the bytes.
void DecodePicture(std::vector<uint8_t> bytes,
                   std::shared_ptr<SOUI::IBitmap> bitmap) {
  bitmap->LoadFromMemory(bytes.data(), bytes.size());
}

}  // namespace

NetWorkPic::NetWorkPic() = default;

NetWorkPic::~NetWorkPic() {
  // A decode under way still reads the application's image decoder.
  if (decode_thread_)
    decode_thread_->Stop();
}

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
  // The header alone tells the size; an oversized picture is never decoded.
  if (!PictureFitsBound(bytes->data.data(), bytes->count))
    return;
  SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
  SOUI::IRenderFactory* factory = app ? app->GetRenderFactory() : nullptr;
  std::shared_ptr<SOUI::IBitmap> bitmap =
      factory ? factory->CreateBitmap() : nullptr;
  if (!bitmap || !base::ThreadTaskRunnerHandle::IsSet())
    return;
  if (!decode_thread_) {
    auto thread = std::make_unique<base::Thread>("NetworkPicDecode");
    if (!thread->Start())
      return;
    decode_thread_ = std::move(thread);
  }
  std::vector<uint8_t> copy(bytes->data.begin(),
                            bytes->data.begin() + bytes->count);
  decode_thread_->task_runner()->PostTaskAndReply(
      FROM_HERE, base::BindOnce(&DecodePicture, std::move(copy), bitmap),
      base::BindOnce(&NetWorkPic::ShowDecoded, weak_factory_.GetWeakPtr(),
                     bitmap));
}

void NetWorkPic::ShowDecoded(std::shared_ptr<SOUI::IBitmap> bitmap) {
  if (bitmap->surface())
    SetImage(std::move(bitmap), false);
}
