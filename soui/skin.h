// Skins: image lists of 1, 3, 4 or 8 equal-width state frames (normal,
// hover, pressed, disabled, ...), frames with margins that stretch only
// their middle, tiled or stretched; one name may carry an entry per layout
// scale (100, 200).

#ifndef SOUI_SKIN_H_
#define SOUI_SKIN_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "soui/render.h"

namespace pugi {
class xml_node;
}

namespace SOUI {

// Button states, as frame indexes.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHover = 1;
inline constexpr int kStatePushDown = 2;
inline constexpr int kStateDisable = 3;

// Where skins find their images (the program's image resources).
class ISkinImageSource {
 public:
  virtual ~ISkinImageSource() = default;
  // A decoded image, or null when it is missing or does not decode.
  virtual std::shared_ptr<IBitmap> LoadImage(const std::string& res_id) = 0;
  // Whether an image resource exists (decoded or not).
  virtual bool HasImage(const std::string& res_id) const = 0;
};

class ISkinObj {
 public:
  virtual ~ISkinObj() = default;
  // Draws the frame of `state` (a state beyond the skin's frames draws
  // frame 0) into `rect` with `alpha`.
  virtual void Draw(IRenderTarget* rt,
                    const CRect& rect,
                    int state,
                    int alpha) const = 0;
  virtual int GetStates() const = 0;
  // The size of one frame, in device pixels at the skin's scale.
  virtual CSize GetSkinSize() const = 0;
  // The id ("PNG:NAME") of the picture the skin has yet to decode, or null.
  virtual const std::string* PendingImage() const { return nullptr; }
  int scale() const { return scale_; }
  void set_scale(int scale) { scale_ = scale; }

 private:
  int scale_ = 100;
};

class SSkinImgList : public ISkinObj {
 public:
  SSkinImgList(std::shared_ptr<IBitmap> image, int states, bool tile);
  // An image list whose image `src` ("PNG:NAME") is decoded at its first
  // use, so that skins of another scale or of windows not yet open cost
  // nothing at start-up. `images` outlives the skin.
  SSkinImgList(std::string src,
               int states,
               bool tile,
               ISkinImageSource* images);
  void Draw(IRenderTarget* rt,
            const CRect& rect,
            int state,
            int alpha) const override;
  int GetStates() const override { return states_; }
  CSize GetSkinSize() const override;
  const std::string* PendingImage() const override;

 protected:
  CRect FrameRect(int state) const;
  // The decoded image (decoding it on the first call); null when it does
  // not decode.
  IBitmap* image() const;
  int states_;
  bool tile_;

 private:
  std::string src_;
  ISkinImageSource* images_ = nullptr;
  mutable std::shared_ptr<IBitmap> image_;
  mutable bool resolved_ = false;
};

// An image list whose frames keep their margins and stretch (or tile)
// only their middle.
class SSkinImgFrame : public SSkinImgList {
 public:
  SSkinImgFrame(std::string src,
                int states,
                bool tile,
                const CRect& margins,
                ISkinImageSource* images);
  void Draw(IRenderTarget* rt,
            const CRect& rect,
            int state,
            int alpha) const override;

 private:
  CRect margins_;
};

// The named skins of an application.
class SSkinPool {
 public:
  // Loads the skins of a skin table; entries whose image is missing or
  // does not decode are skipped (and logged). `images` outlives the pool.
  void LoadSkins(ISkinImageSource* images, const pugi::xml_node& table);
  void AddSkin(const std::string& name, std::shared_ptr<ISkinObj> skin);
  // The entry of `name` for `scale`: the one of that scale, else the one
  // of scale 100, else the first; null when the name is unknown.
  const ISkinObj* GetSkin(const std::string& name, int scale) const;

 private:
  std::map<std::string, std::vector<std::shared_ptr<ISkinObj>>> skins_;
};

}  // namespace SOUI

#endif  // SOUI_SKIN_H_
