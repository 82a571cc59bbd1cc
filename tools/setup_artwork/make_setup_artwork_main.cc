// make_setup_artwork <output_dir>: draws the images of setup's skins and
// its icon as PNG files (and ICON_LOGO.ico) into output_dir.
//
// Image lists are drawn as equal frames side by side: 4 states are normal,
// hover, pushed, disabled; the check boxes' 8 states are those four
// unticked, then the four ticked.

#include <cairo.h>
#include <math.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/artwork/drawing.h"

namespace {

using artwork::Rgb;
using artwork::RoundedRect;

// The shared palette. kDisabled replaces the face or stroke of every disabled frame.
constexpr Rgb kNavy = {0.118, 0.161, 0.259};      // #1e2942
constexpr Rgb kPanel = {0.898, 0.918, 0.957};     // #e5eaf4
constexpr Rgb kAmber = {1.0, 0.682, 0.0};         // #ffae00
constexpr Rgb kSteel = {0.306, 0.369, 0.502};     // #4e5e80
constexpr Rgb kBlue = {0.231, 0.447, 0.812};      // #3b72cf
constexpr Rgb kDisabled = {0.569, 0.655, 0.753};  // #91a7c0

// Set by main before DrawAll. Every image path is built from it.
std::string g_out_dir;
// Set by any failed write. Drawing still goes on through the other images, and main then turns the
// flag into exit code 1.
bool g_failed = false;

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Moves each channel toward white by `amount`. For example, 0.5 with 0.18 gives 0.5 + 0.5 × 0.18 =
// 0.59.
Rgb Lighter(Rgb c, double amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount,
          c.b + (1 - c.b) * amount};
}

// Scales each channel toward black. For example, 0.5 with 0.18 gives 0.41.
Rgb Darker(Rgb c, double amount) {
  return {c.r * (1 - amount), c.g * (1 - amount), c.b * (1 - amount)};
}

// Draws one image of `frames` frames of `w` x `h` and writes it as
// <name>.png; `draw` paints frame `i` at the origin.
void Image(const std::string& name,
           int w,
           int h,
           int frames,
           const std::function<void(cairo_t*, int)>& draw) {
  // Frames lie side by side, so four 27 × 27 frames make a 108 × 27 surface.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * frames, h);
  cairo_t* cr = cairo_create(surface);
  for (int i = 0; i < frames; ++i) {
    // The save, translate and clip let `draw` paint at the origin without spilling into the next
    // frame. Restore undoes all three before the next frame.
    cairo_save(cr);
    cairo_translate(cr, w * i, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    draw(cr, i);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  std::string path = g_out_dir + "/" + name + ".png";
  // A failed write only raises the flag. The surface is still destroyed on the next line.
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    g_failed = true;
  cairo_surface_destroy(surface);
}

// Button states: 0 normal, 1 hover, 2 pushed, 3 disabled.
Rgb StateColor(Rgb base, int state) {
  // For example, the install button's base red of 0.93 becomes 0.93 + 0.07 × 0.18 ≈ 0.94 on hover
  // and 0.93 × 0.82 ≈ 0.76 when pushed.
  switch (state) {
    case 1:
      return Lighter(base, 0.18);
    case 2:
      return Darker(base, 0.18);
    case 3:
      return kDisabled;
    default:
      return base;
  }
}

void CaptionButton(cairo_t* cr, int state, bool close) {
  // Matches the 27-pixel frames that DrawAll asks for.
  const double s = 27;
  // Only hover and pushed get a face. Normal and disabled frames stay transparent behind the
  // glyph.
  if (state == 1 || state == 2) {
    SetColor(cr, close ? Rgb{0.85, 0.2, 0.2} : Lighter(kNavy, 0.3),
             state == 2 ? 1.0 : 0.85);
    RoundedRect(cr, 1, 1, s - 2, s - 2, 4);
    cairo_fill(cr);
  }
  SetColor(cr, state == 3 ? kDisabled : Rgb{1, 1, 1});
  cairo_set_line_width(cr, 2);
  if (close) {
    cairo_move_to(cr, 9, 9);
    cairo_line_to(cr, s - 9, s - 9);
    cairo_move_to(cr, s - 9, 9);
    cairo_line_to(cr, 9, s - 9);
  } else {
    // A single bar just below the middle, at y = 14.5.
    cairo_move_to(cr, 8, s / 2 + 1);
    cairo_line_to(cr, s - 8, s / 2 + 1);
  }
  cairo_stroke(cr);
}

void BigButton(cairo_t* cr,
               int state,
               double w,
               double h,
               const char* text,
               Rgb base) {
  Rgb color = StateColor(base, state);
  // The vertical gradient runs from a lighter top to the state colour at the bottom edge.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
  Rgb top = Lighter(color, 0.25);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, color.r, color.g, color.b);
  // A radius of h/2 − 2 gives round ends. For a height of 64 the shape is 60 high with radius 30.
  RoundedRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
  cairo_set_source(cr, gradient);
  // fill_preserve keeps the path so the outline stroke below follows the same shape.
  cairo_fill_preserve(cr);
  // cairo keeps its own reference to the source pattern, so the pattern can be released here while
  // the context still uses it.
  cairo_pattern_destroy(gradient);
  SetColor(cr, Darker(color, 0.3));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The pushed frame moves the caption down by 1 pixel. The font size is 42% of the height, which
  // is 26 for 64.
  artwork::CenteredText(cr, text, 0, state == 2 ? 1 : 0, w, h,
                        static_cast<int>(h * 0.42),
                        state == 3 ? Rgb{0.9, 0.92, 0.95} : Rgb{1, 1, 1},
                        /*bold=*/true);
}

// A check box frame: `ticked` draws the mark; `expander` draws the custom
// install box as a chevron that points down when ticked.
void CheckBox(cairo_t* cr, int state, bool ticked, bool expander) {
  const double s = 16;
  // The edge is blue on hover, grey-blue otherwise, and kDisabled when disabled.
  Rgb edge = state == 3 ? kDisabled : (state == 1 ? kBlue : kSteel);
  // The pushed frame fills the box with kPanel instead of white.
  SetColor(cr, state == 2 ? kPanel : Rgb{1, 1, 1});
  RoundedRect(cr, 1.5, 1.5, s - 3, s - 3, 2.5);
  cairo_fill_preserve(cr);
  SetColor(cr, edge);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The expander uses the edge colour for its chevron whether ticked or not. The plain box draws a
  // mark only when ticked.
  if (expander) {
    SetColor(cr, edge);
    if (ticked) {
      cairo_move_to(cr, 4.5, 6.5);
      cairo_line_to(cr, 8, 10);
      cairo_line_to(cr, 11.5, 6.5);
    } else {
      // When unticked the chevron points right.
      cairo_move_to(cr, 6.5, 4.5);
      cairo_line_to(cr, 10, 8);
      cairo_line_to(cr, 6.5, 11.5);
    }
    cairo_stroke(cr);
  } else if (ticked) {
    SetColor(cr, state == 3 ? kDisabled : kBlue);
    cairo_move_to(cr, 4, 8.5);
    cairo_line_to(cr, 7, 11.5);
    cairo_line_to(cr, 12.5, 4.5);
    cairo_stroke(cr);
  }
}

// The emblem of the icon: an amber diamond with a "V" on navy.
void Emblem(cairo_t* cr, double s) {
  SetColor(cr, kNavy);
  // The corner radius is a fifth of the size, so every call scales uniformly, whether at 20, 48 or
  // icon sizes.
  RoundedRect(cr, 0, 0, s, s, s * 0.2);
  cairo_fill(cr);
  SetColor(cr, kAmber);
  cairo_move_to(cr, s / 2, s * 0.1);
  cairo_line_to(cr, s * 0.9, s / 2);
  cairo_line_to(cr, s / 2, s * 0.9);
  cairo_line_to(cr, s * 0.1, s / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  SetColor(cr, kNavy);
  cairo_set_line_width(cr, s * 0.09);
  cairo_move_to(cr, s * 0.34, s * 0.36);
  cairo_line_to(cr, s * 0.5, s * 0.66);
  cairo_line_to(cr, s * 0.66, s * 0.36);
  cairo_stroke(cr);
}

// PNG bytes of the emblem at `size`.
std::string EmblemPng(int size) {
  // Each size is drawn afresh on its own surface rather than scaled, and then encoded to PNG
  // bytes.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  Emblem(cr, size);
  cairo_destroy(cr);
  std::string png = artwork::PngBytes(surface);
  cairo_surface_destroy(surface);
  return png;
}

// ICON_LOGO.ico: an icon file with PNG images of 16 and 32 pixels.
void IconFile() {
  // Both PNG images are built before the file is opened.
  const std::string out =
      artwork::IconFile({{16, EmblemPng(16)}, {32, EmblemPng(32)}});
  std::string path = g_out_dir + "/ICON_LOGO.ico";
  FILE* file = fopen(path.c_str(), "wb");
  // The flag is raised both when the file cannot be opened and when the write is short.
  if (!file || fwrite(out.data(), 1, out.size(), file) != out.size())
    g_failed = true;
  if (file)
    fclose(file);
}

void DrawAll() {
  Image("IMG_MAIN_SYS_BTN_CLOSE", 27, 27, 4,
        [](cairo_t* cr, int i) { CaptionButton(cr, i, true); });
  Image("IMG_MAIN_SYS_BTN_MINIMIZE", 27, 27, 4,
        [](cairo_t* cr, int i) { CaptionButton(cr, i, false); });

  // The dialog's face: a night sky over hills, the title and emblem.
  Image("IMG_MAIN_BG", 731, 486, 1, [](cairo_t* cr, int) {
    // The gradient spans the full 486-pixel height, from dark at the top to warm at the horizon.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 486);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.09, 0.13, 0.25);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.2, 0.3, 0.5);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.85, 0.6, 0.35);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // The 60 stars are placed by fmod of multiples of i, so every run draws the same sky. For
    // example, i = 1 gives (97.3, 37.7) with radius 0.73. y stays under 230, which keeps the stars
    // above the hills.
    for (int i = 0; i < 60; ++i) {
      double x = fmod(i * 97.3, 731), y = fmod(i * 37.7, 230);
      SetColor(cr, {1, 1, 1}, 0.3 + fmod(i * 0.37, 0.6));
      cairo_arc(cr, x, y, 0.6 + fmod(i * 0.13, 1.0), 0, 2 * M_PI);
      cairo_fill(cr);
    }
    SetColor(cr, Darker(kNavy, 0.3), 0.9);
    cairo_move_to(cr, 0, 380);
    // x runs to 760, past the 731-pixel width. Image's clip cuts off the overflow.
    for (int x = 0; x <= 760; x += 20)
      cairo_line_to(cr, x, 360 + 25 * sin(x / 90.0) + 12 * sin(x / 31.0));
    // Closing down to the two bottom corners fills everything under the ridge.
    cairo_line_to(cr, 731, 486);
    cairo_line_to(cr, 0, 486);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_save(cr);
    // The emblem is drawn at 48 pixels with its corner at (40, 40). Save and restore undo the
    // translation before the text is drawn.
    cairo_translate(cr, 40, 40);
    Emblem(cr, 48);
    cairo_restore(cr);
    artwork::CenteredText(cr, "Veldra3", 0, 110, 731, 90, 64, kAmber,
                          /*bold=*/true);
    artwork::CenteredText(cr, "游戏安装", 0, 190, 731, 40, 22, {1, 1, 1},
                          /*bold=*/false);
  });

  // A soft shadow around a transparent middle; margins 15 across, 20 down.
  Image("IMG_MAIN_BG_SHADOW", 60, 70, 1, [](cairo_t* cr, int) {
    // Twelve 1.5-pixel outlines, each inset one pixel further. Alpha rises from 0.025 at the edge
    // to 0.3 innermost, leaving the middle transparent.
    for (int i = 0; i < 12; ++i) {
      SetColor(cr, {0, 0, 0}, 0.025 * (i + 1));
      RoundedRect(cr, 3 + i, 4 + i, 54 - 2 * i, 62 - 2 * i, 10);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  });

  Image("IMG_MAIN_BG_MSGBOX", 382, 256, 1, [](cairo_t* cr, int) {
    // The path is set before the gradient becomes the source. cairo_fill then uses the gradient
    // and consumes the path.
    RoundedRect(cr, 0, 0, 382, 256, 8);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, 256);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.16, 0.22, 0.36);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.09, 0.12, 0.22);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    SetColor(cr, kAmber, 0.8);
    // A 1-pixel amber rule at y = 37 sets off the top strip where the small emblem sits.
    cairo_rectangle(cr, 0, 37, 382, 1);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 10, 9);
    Emblem(cr, 20);
    cairo_restore(cr);
  });

  Image("IMG_MAIN_MSGBOX_CLOSE", 20, 20, 4, [](cairo_t* cr, int i) {
    // As in CaptionButton, only hover and pushed draw the red disc behind the cross.
    if (i == 1 || i == 2) {
      SetColor(cr, {0.85, 0.2, 0.2}, i == 2 ? 1 : 0.8);
      cairo_arc(cr, 10, 10, 9, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    SetColor(cr, i == 3 ? kDisabled : Rgb{1, 1, 1});
    cairo_set_line_width(cr, 1.8);
    cairo_move_to(cr, 6, 6);
    cairo_line_to(cr, 14, 14);
    cairo_move_to(cr, 14, 6);
    cairo_line_to(cr, 6, 14);
    cairo_stroke(cr);
  });

  // The small information icon of the agreement dialog's caption.
  Image("IMG_INFO_SMALL", 16, 16, 1, [](cairo_t* cr, int) {
    SetColor(cr, kBlue);
    cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColor(cr, {1, 1, 1});
    cairo_arc(cr, 8, 4.5, 1.3, 0, 2 * M_PI);
    cairo_fill(cr);
    // The stem of the "i" under the dot drawn above.
    cairo_rectangle(cr, 6.9, 6.8, 2.2, 6);
    cairo_fill(cr);
  });

  Image("IMG_MAIN_INSTALL_BTN", 220, 64, 4, [](cairo_t* cr, int i) {
    BigButton(cr, i, 220, 64, "立即安装", {0.93, 0.55, 0.0});
  });
  Image("IMG_MAIN_START_BTN", 220, 64, 4, [](cairo_t* cr, int i) {
    BigButton(cr, i, 220, 64, "启动游戏", {0.2, 0.62, 0.3});
  });

  Image("IMG_MAIN_FOOTER_BG", 16, 16, 1, [](cairo_t* cr, int) {
    SetColor(cr, kPanel);
    cairo_paint(cr);
    SetColor(cr, Darker(kPanel, 0.12));
    cairo_rectangle(cr, 0, 0, 16, 1);
    cairo_fill(cr);
  });

  Image("IMG_PROGRESS_FG_BAR", 16, 6, 1, [](cairo_t* cr, int) {
    SetColor(cr, kAmber);
    cairo_paint(cr);
  });
  Image("IMG_PROGRESS_BG_BAR", 16, 6, 1, [](cairo_t* cr, int) {
    SetColor(cr, kNavy, 0.6);
    cairo_paint(cr);
  });

  // Every state shares one rounded shape. Only its fill and the darker outline change with the
  // state.
  Image("IMG_DEFAULT_BTN", 110, 33, 4, [](cairo_t* cr, int i) {
    Rgb color = StateColor(kBlue, i);
    RoundedRect(cr, 0.5, 0.5, 109, 32, 4);
    SetColor(cr, color);
    cairo_fill_preserve(cr);
    SetColor(cr, Darker(color, 0.25));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });

  // Frame i has state i % 4 and is ticked from frame 4 on. For example, frame 5 is hover, ticked.
  Image("IMG_CHECKBOX", 16, 16, 8,
        [](cairo_t* cr, int i) { CheckBox(cr, i % 4, i >= 4, false); });
  Image("IMG_CUSTOM_CHECKBOX", 16, 16, 8,
        [](cairo_t* cr, int i) { CheckBox(cr, i % 4, i >= 4, true); });

  // The install bar: a rounded trough and a striped fill, both frames.
  Image("IMG_INSTALL_PROG_BKGND", 24, 18, 1, [](cairo_t* cr, int) {
    RoundedRect(cr, 0.5, 0.5, 23, 17, 8.5);
    SetColor(cr, Darker(kPanel, 0.15));
    cairo_fill_preserve(cr);
    SetColor(cr, Darker(kPanel, 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });
  Image("IMG_INSTALL_PROG_BAR", 24, 18, 1, [](cairo_t* cr, int) {
    RoundedRect(cr, 1, 1, 22, 16, 8);
    SetColor(cr, kAmber);
    cairo_fill(cr);
    SetColor(cr, {1, 1, 1}, 0.25);
    // Stripes start at x = −18 so that the first slanted band already reaches into the left edge.
    // Each band is a parallelogram 4 pixels wide at its top and bottom, repeating every 8 pixels.
    for (int x = -18; x < 24; x += 8) {
      cairo_move_to(cr, x, 17);
      cairo_line_to(cr, x + 8, 1);
      cairo_line_to(cr, x + 12, 1);
      cairo_line_to(cr, x + 4, 17);
      cairo_close_path(cr);
    }
    // One fill paints every stripe path gathered in the loop.
    cairo_fill(cr);
  });

  // The icon goes last, after all the PNG images.
  IconFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <output_dir>\n", argv[0]);
    return 2;
  }
  // Must be set before DrawAll, since every file path starts with it.
  g_out_dir = argv[1];
  DrawAll();
  if (g_failed) {
    fprintf(stderr, "could not write the images into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
