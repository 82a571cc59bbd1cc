/*
 * Draws skins cut from a picture: a strip of equal-width state frames, drawn whole or as nine
 * parts whose margins keep their size. The picture is either given or named and loaded from an
 * ISkinImageSource when a skin first needs it, which also yields the skin's size. SSkinPool builds
 * these skins from an XML skin table and keeps several entries under one name, one per layout
 * scale, choosing among them on lookup.
 */
#include "soui/skin.h"

#include <pugixml.hpp>

#include "base/logging.h"

namespace SOUI {

SSkinImgList::SSkinImgList(std::shared_ptr<IBitmap> image,
                           int states,
                           bool tile)
    : states_(states < 1 ? 1 : states),
      tile_(tile),
      image_(std::move(image)),
      resolved_(true) {}

SSkinImgList::SSkinImgList(std::string src,
                           int states,
                           bool tile,
                           ISkinImageSource* images)
    : states_(states < 1 ? 1 : states),
      tile_(tile),
      src_(std::move(src)),
      images_(images) {}

IBitmap* SSkinImgList::image() const {
  // The flag is set before loading, so a picture that fails to decode is tried and logged only
  // once.
  if (!resolved_) {
    resolved_ = true;
    if (images_)
      image_ = images_->LoadImage(src_);
    if (!image_)
      LOG(ERROR) << "skin image " << src_ << " does not decode";
  }
  return image_.get();
}

const std::string* SSkinImgList::PendingImage() const {
  // Null once the load has been tried, or when there is no source to load from.
  return resolved_ || !images_ ? nullptr : &src_;
}

CRect SSkinImgList::FrameRect(int state) const {
  IBitmap* bitmap = image();
  // The division truncates: a 121-wide picture with 3 states gives frames 40 wide, and state 2
  // spans x 80 to 120.
  const int w = bitmap ? bitmap->Width() / states_ : 0;
  const int h = bitmap ? bitmap->Height() : 0;
  // A state out of range draws frame 0 rather than reading past the strip.
  if (state < 0 || state >= states_)
    state = 0;
  return CRect(w * state, 0, w * state + w, h);
}

CSize SSkinImgList::GetSkinSize() const {
  // Zero by zero when the picture does not decode.
  CRect r = FrameRect(0);
  return {r.Width(), r.Height()};
}

void SSkinImgList::Draw(IRenderTarget* rt,
                        const CRect& rect,
                        int state,
                        int alpha) const {
  IBitmap* bitmap = image();
  if (!bitmap)
    return;
  rt->DrawBitmap(rect, bitmap->surface(), FrameRect(state), alpha, tile_);
}

SSkinImgFrame::SSkinImgFrame(std::string src,
                             int states,
                             bool tile,
                             const CRect& margins,
                             ISkinImageSource* images)
    : SSkinImgList(std::move(src), states, tile, images), margins_(margins) {}

void SSkinImgFrame::Draw(IRenderTarget* rt,
                         const CRect& rect,
                         int state,
                         int alpha) const {
  IBitmap* bitmap = image();
  if (!bitmap)
    return;
  const CRect src = FrameRect(state);
  const CRect& m = margins_;
  // Columns and rows of the nine parts, in the source and the target.
  const int sx[4] = {src.left, src.left + m.left, src.right - m.right,
                     src.right};
  const int sy[4] = {src.top, src.top + m.top, src.bottom - m.bottom,
                     src.bottom};
  const int dx[4] = {rect.left, rect.left + m.left, rect.right - m.right,
                     rect.right};
  const int dy[4] = {rect.top, rect.top + m.top, rect.bottom - m.bottom,
                     rect.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      CRect s(sx[col], sy[row], sx[col + 1], sy[row + 1]);
      CRect d(dx[col], dy[row], dx[col + 1], dy[row + 1]);
      // Corners always stretch; tile_ applies only to the edges and the centre.
      const bool middle = row == 1 || col == 1;
      rt->DrawBitmap(d, bitmap->surface(), s, alpha, middle && tile_);
    }
  }
}

void SSkinPool::AddSkin(const std::string& name,
                        std::shared_ptr<ISkinObj> skin) {
  // Entries pile up under a name, so the order they are added decides which one GetSkin falls back
  // to first.
  skins_[name].push_back(std::move(skin));
}

const ISkinObj* SSkinPool::GetSkin(const std::string& name, int scale) const {
  auto it = skins_.find(name);
  if (it == skins_.end() || it->second.empty())
    return nullptr;
  const ISkinObj* fallback = nullptr;
  // An exact scale returns at once; otherwise the last scale-100 entry seen wins.
  for (const auto& skin : it->second) {
    if (skin->scale() == scale)
      return skin.get();
    if (skin->scale() == 100)
      fallback = skin.get();
  }
  return fallback ? fallback : it->second.front().get();
}

void SSkinPool::LoadSkins(ISkinImageSource* images,
                          const pugi::xml_node& table) {
  for (pugi::xml_node node : table.children()) {
    const std::string kind = node.name();
    if (kind != "imglist" && kind != "imgframe")
      continue;
    const std::string name = node.attribute("name").as_string();
    const std::string src = node.attribute("src").as_string();
    // The image is decoded at its first use; a missing one skips the skin.
    if (!images->HasImage(src)) {
      LOG(ERROR) << "skin " << name << ": image " << src << " not found";
      continue;
    }
    const int states = node.attribute("states").as_int(1);
    const bool tile = node.attribute("tile").as_bool(false);
    std::shared_ptr<ISkinObj> skin;
    if (kind == "imgframe") {
      CRect m;
      // The margin reads as "left,top,right,bottom".
      sscanf(node.attribute("margin").as_string("0,0,0,0"), "%d,%d,%d,%d",
             &m.left, &m.top, &m.right, &m.bottom);
      skin = std::make_shared<SSkinImgFrame>(src, states, tile, m, images);
    } else {
      skin = std::make_shared<SSkinImgList>(src, states, tile, images);
    }
    // An entry without a scale attribute counts as scale 100, the fallback GetSkin prefers.
    skin->set_scale(node.attribute("scale").as_int(100));
    AddSkin(name, std::move(skin));
  }
}

}  // namespace SOUI
