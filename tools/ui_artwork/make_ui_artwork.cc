// Draws the launcher's UI artwork with cairo and pango: every PNG that its
// skin table names, the application icon (an .ico of PNG images at 16 and
// 32 pixels) and the images of the toolkit's system resources.
//
//   make_ui_artwork <output folder>

#include <cairo.h>
#include <stdint.h>
#include <stdio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/artwork/drawing.h"

namespace {

namespace fs = std::filesystem;

using artwork::Rgb;
using artwork::RoundedRect;

// The output folder. main sets it and creates it before any drawing.
fs::path g_out;

// Takes ownership of `s`: the surface is destroyed right after the write.
void Save(cairo_surface_t* s, const std::string& name) {
  cairo_surface_write_to_png(s, (g_out / (name + ".png")).c_str());
  cairo_surface_destroy(s);
}

// A button strip of `states` frames (normal, hover, pressed, disabled).
void Button(const std::string& name,
            int w,
            int h,
            int states,
            const std::string& caption,
            Rgb base,
            double font,
            const std::string& disabled_caption = "") {
  // `states` frames of `w` × `h` side by side. Each frame is offset by i × w in its coordinates
  // rather than by a translation.
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * states, h);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < states; ++i) {
    // Hover scales the base by 1.2 and pressed by 0.8, with each channel capped at 1. For example,
    // 0.85 × 1.2 = 1.02 becomes 1.0.
    const double k = i == 1 ? 1.2 : i == 2 ? 0.8 : 1.0;
    Rgb c{std::min(1.0, base.r * k), std::min(1.0, base.g * k),
          std::min(1.0, base.b * k)};
    // A grey frame exists only for strips drawn with four states.
    if (i == 3)
      c = {0.55, 0.55, 0.55};
    cairo_save(cr);
    // The radius is h/4 capped at 8. A height of 32 gives 8, and a height of 18 gives 4.5.
    RoundedRect(cr, i * w + 1, 1, w - 2, h - 2, std::min(h / 4.0, 8.0));
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    // The fill fades from the state colour to 70% of it at the bottom, at alpha 0.95.
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r * 0.7, c.g * 0.7, c.b * 0.7,
                                      0.95);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, i == 1 ? 0.9 : 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The disabled frame may carry its own caption; IMG_INSTALL_DOWNLOAD_BTN uses this.
    const std::string& text =
        (i == 3 && !disabled_caption.empty()) ? disabled_caption : caption;
    Rgb tc = i == 3 ? Rgb{0.85, 0.85, 0.85} : Rgb{1, 1, 1};
    // Drawn after the restore and with the frame's x offset. The pressed caption sits 1 pixel
    // lower.
    artwork::CenteredText(cr, text, i * w, i == 2 ? 1 : 0, w, h, font, tc,
                          true);
  }
  cairo_destroy(cr);
  Save(s, name);
}

// A glyph button (close, minimise, task close and detail).
void Glyph(const std::string& name, int size, int states, char glyph) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size * states, size);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < states; ++i) {
    // The glyph margin is 30% of the size: 7.8 pixels for 26.
    const double x = i * size, m = size * 0.3;
    cairo_arc(cr, x + size / 2.0, size / 2.0, size / 2.0 - 1, 0, 2 * M_PI);
    // The disc turns red on hover. The normal frame is fainter, with alpha 0.55 instead of 0.9.
    cairo_set_source_rgba(cr, i == 1 ? 0.85 : 0.2, 0.25, 0.3,
                          i == 0 ? 0.55 : 0.9);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Line width scales with size but is at least 1.5. A size of 26 gives about 2.17, and 18 gives
    // 1.5.
    cairo_set_line_width(cr, std::max(1.5, size / 12.0));
    if (glyph == 'x') {
      cairo_move_to(cr, x + m, m);
      cairo_line_to(cr, x + size - m, size - m);
      cairo_move_to(cr, x + size - m, m);
      cairo_line_to(cr, x + m, size - m);
    } else if (glyph == '-') {
      cairo_move_to(cr, x + m, size / 2.0);
      cairo_line_to(cr, x + size - m, size / 2.0);
    } else {  // 'i': details
      // A stem from 45% of the height down to the margin, plus a 1.5-pixel stroke at the top as
      // the dot.
      cairo_move_to(cr, x + size / 2.0, size * 0.45);
      cairo_line_to(cr, x + size / 2.0, size - m);
      cairo_move_to(cr, x + size / 2.0, m);
      cairo_line_to(cr, x + size / 2.0, m + 1.5);
    }
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  Save(s, name);
}

// The main background at `scale` (100 or 200).
void Background(const std::string& name, int scale) {
  // Integer scaling: 100 gives 1280 × 768, and 200 gives 2560 × 1536. k scales every later length
  // by the same factor.
  const int w = 1280 * scale / 100, h = 768 * scale / 100;
  const double k = scale / 100.0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // Everything painted afterwards stays inside a rounded rectangle inset by 8k.
  RoundedRect(cr, 8 * k, 8 * k, w - 16 * k, h - 16 * k, 10 * k);
  cairo_clip(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.16, 0.32);
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.32, 0.26, 0.42);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.08, 0.07, 0.12);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // Mountains.
  for (int layer = 0; layer < 3; ++layer) {
    cairo_move_to(cr, 0, h);
    // The step is 20k pixels: 20 at scale 100 and 40 at scale 200.
    for (int x = 0; x <= w; x += static_cast<int>(20 * k)) {
      // Each layer sits lower, with a base at 55%, 67% and 79% of the height, and its two sine
      // waves are shifted by the layer number.
      double y = h * (0.55 + 0.12 * layer) -
                 std::sin(x / (140.0 * k) + layer * 1.7) * 60 * k -
                 std::sin(x / (53.0 * k) + layer) * 18 * k;
      cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // Nearer layers are slightly lighter and are painted over the ones behind.
    cairo_set_source_rgba(cr, 0.05 + 0.05 * layer, 0.08 + 0.04 * layer,
                          0.16 + 0.03 * layer, 0.85);
    cairo_fill(cr);
  }
  // The moon and the game's name.
  cairo_arc(cr, w * 0.78, h * 0.25, 46 * k, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 0.95, 0.8, 0.85);
  cairo_fill(cr);
  artwork::CenteredText(cr, "Veldra3", 80 * k, 140 * k, 600 * k, 160 * k,
                        110 * k, {0.98, 0.9, 0.7}, true);
  // The bar that holds the link buttons.
  cairo_rectangle(cr, 8 * k, 40 * k, w - 16 * k, 52 * k);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);
  cairo_destroy(cr);
  Save(s, name);
}

void Border(const std::string& name) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 768);
  cairo_t* cr = cairo_create(s);
  // Eight nested outlines, one pixel apart. Alpha rises from 0.04 at the outer edge to 0.32
  // innermost, and the inside stays transparent.
  for (int i = 0; i < 8; ++i) {
    RoundedRect(cr, i + 0.5, i + 0.5, 1279 - 2 * i, 767 - 2 * i, 12);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.04 * (i + 1));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  Save(s, name);
}

void Plain(const std::string& name,
           int w,
           int h,
           Rgb c,
           double alpha,
           const std::string& text = "",
           double font = 12,
           double radius = 6) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  RoundedRect(cr, 0, 0, w, h, radius);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
  cairo_fill(cr);
  // The text is optional. The progress bars pass an empty caption and a font size of 0.
  if (!text.empty())
    artwork::CenteredText(cr, text, 0, 0, w, h, font, {1, 1, 1}, true);
  cairo_destroy(cr);
  Save(s, name);
}

// A square pattern like a scan code, different per seed.
void Code(const std::string& name, int seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The seed is spread by one multiplication. Then a linear congruential step runs per cell, and
  // bit 16 of the state decides whether that cell is filled.
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u;
  for (int r = 0; r < 14; ++r) {
    for (int c = 0; c < 14; ++c) {
      x = x * 1103515245u + 12345u;
      // The top-left, top-right and bottom-left 4 × 4 blocks take a fixed grid of rows and columns
      // divisible by 3 instead of the generator. The generator still advances on those cells, so
      // the remaining cells are unchanged.
      const bool corner =
          (r < 4 && c < 4) || (r < 4 && c > 9) || (r > 9 && c < 4);
      if (corner ? ((r % 3 == 0) || (c % 3 == 0)) : ((x >> 16) & 1)) {
        // Cells of 4 pixels start 4 pixels in, so the 14 cells span x and y from 4 to 60 within
        // the 64-pixel square.
        cairo_rectangle(cr, 4 + c * 4, 4 + r * 4, 4, 4);
      }
    }
  }
  // One fill paints every rectangle collected above.
  cairo_fill(cr);
  cairo_destroy(cr);
  Save(s, name);
}

// An .ico holding PNG images of 16 and 32 pixels.
void Icon(const std::string& name) {
  // Each size is drawn anew and encoded to PNG bytes before its surface is destroyed.
  std::vector<artwork::IconImage> images;
  for (int size : {16, 32}) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    RoundedRect(cr, 0, 0, size, size, size / 5.0);
    cairo_set_source_rgb(cr, 0.16, 0.24, 0.5);
    cairo_fill(cr);
    artwork::CenteredText(cr, "V", 0, 0, size, size, size * 0.8, {1, 0.9, 0.6},
                          true);
    cairo_destroy(cr);
    images.push_back({size, artwork::PngBytes(s)});
    cairo_surface_destroy(s);
  }
  // The temporary stream is written and closed at the end of this statement.
  std::ofstream(g_out / (name + ".ico"), std::ios::binary)
      << artwork::IconFile(images);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_ui_artwork <output folder>\n");
    return 2;
  }
  g_out = argv[1];
  // Created before the first Save, because each write goes straight into this folder.
  fs::create_directories(g_out);
  const Rgb link{0.23, 0.33, 0.55}, start{0.85, 0.45, 0.12};
  Border("IMG_MAIN_BG_BORDER");
  Background("IMG_MAIN_QV_BG", 100);
  Background("IMG_MAIN_QV_BG2", 200);
  Glyph("IMG_MAIN_SYS_BTN_CLOSE", 26, 3, 'x');
  Glyph("IMG_MAIN_SYS_BTN_MINIMIZE", 26, 3, '-');
  const char* links[][2] = {
      {"IMG_BTN_MAIN_PAGE", "官网首页"}, {"IMG_BTN_SHOP", "周边商城"},
      {"IMG_BTN_GUIDE", "新手指引"},     {"IMG_BTN_GONGLUE", "游戏攻略"},
      {"IMG_BTN_FORUM", "官方论坛"},     {"IMG_BTN_PATCH", "补丁下载"},
      {"IMG_BTN_MONEY", "充值中心"},     {"IMG_BTN_WALLPAPER", "精美壁纸"}};
  // Every link button is a strip of three 89 × 32 frames in the same colour.
  for (auto& l : links)
    Button(l[0], 89, 32, 3, l[1], link, 14);
  Button("IMG_BTN_FAMOUS", 110, 30, 3, "Veldra名人", {0.55, 0.35, 0.15}, 13);
  Button("IMG_BTN_WEIBO", 115, 18, 3, "官方微博", link, 11);
  Button("IMG_BTN_WEIXIN", 115, 18, 3, "官方微信", link, 11);
  Button("IMG_BTN_CUSTOMSERVICE", 115, 18, 3, "客服中心", link, 11);
  Button("IMG_BTN_FEEDBACK", 47, 37, 4, "反馈", link, 12);
  Code("IMG_WEIBO", 1);
  Code("IMG_WEIXIN", 2);
  Plain("IMG_AGE", 50, 65, {0.1, 0.55, 0.3}, 0.95, "12+", 18);
  Button("IMG_INSTALL_BTN", 200, 47, 4, "安装游戏", start, 20);
  Button("IMG_INSTALL_DOWNLOAD_BTN", 200, 47, 4, "安装游戏", start, 20,
         "下载中");
  Glyph("IMG_BTN_TASK_CLOSE", 18, 3, 'x');
  Glyph("IMG_BTN_TASK_DETAIL", 18, 3, 'i');
  Plain("IMG_TASK_TIP", 254, 129, {0.06, 0.07, 0.1}, 1);
  Plain("IMG_PROGRESS_FG_BAR", 16, 6, {0.95, 0.6, 0.15}, 1, "", 0, 3);
  Plain("IMG_PROGRESS_BG_BAR", 16, 6, {0.2, 0.2, 0.25}, 0.8, "", 0, 3);
  Plain("IMG_AGE_TIP_BG", 798, 591, {0.1, 0.14, 0.22}, 0.97,
        "适龄提示：本游戏适合12岁以上的玩家进入", 26, 12);
  Glyph("IMG_AGE_TIP_CLOSE_BTN", 34, 1, 'x');
  Icon("ICON_LOGO");
  // The toolkit's system resources: the frame of text buttons.
  Button("SYS_BTN", 88, 30, 4, "", {0.82, 0.86, 0.92}, 12);
  return 0;
}
