/*
 * Draws the user interface through ImGui's foreground draw list: canvases, recorded GUI items,
 * overlay shapes, ad placeholders, touch controls and readouts. After a successful init(), a frame
 * is beginFrame(), the draw calls, then endFrame(); all shapes go into one list, so later calls
 * cover earlier ones. takeBackdrop() may leave one image to the scene, and drawRetainedUi() skips
 * that image, so it has to run first. Impl keeps what the methods share: the backends that
 * started, the fonts by pixel size and the backdrop.
 */
#include "platform/imgui/imgui_drawer.hpp"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/imgui/font_sizes.hpp"
#include "platform/overlay.hpp"
#include "platform/ui.hpp"
#include "platform/ui_focus.hpp"

namespace bg {

namespace {

ImU32 rgba(const Color& c, float alphaScale = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)));
}

ImVec2 alignedPos(const Rect& r, ImVec2 size, TextAnchor a) {
  // Relies on TextAnchor listing its values row by row, three to a row: MiddleRight is 5, so
  // column 2, row 1. Reordering the enum would misplace text.
  const int i = static_cast<int>(a);
  const int col = i % 3, row = i / 3;
  const float x = col == 0 ? r.x : col == 1 ? r.x + (r.w - size.x) / 2 : r.x + r.w - size.x;
  const float y = row == 0 ? r.y : row == 1 ? r.y + (r.h - size.y) / 2 : r.y + r.h - size.y;
  // Whole pixels keep the glyphs aligned with the screen's grid; a centred text could otherwise
  // start at half a pixel.
  return ImVec2(std::floor(x), std::floor(y));
}

// Starts at the object itself and climbs to the nearest Canvas; without one, sizes stay unscaled.
float canvasScale(const Object& o, const Engine& e) {
  for (const Object* p = &o; p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>()) return c->scaleFactor(e.screenWidth(), e.screenHeight());
  return 1.0f;
}

}  // namespace

struct ImguiDrawer::Impl {
  // Set as each backend starts, so the destructor shuts down only those that did, even after
  // init() failed halfway.
  bool sdlBackend = false, glBackend = false;
  SDL_Window* window = nullptr;
  // Whether the font file was there at init(); if not, ImGui's built-in font is used at each size.
  bool ttf = false;
  FontSizes sizes;
  std::map<int, ImFont*> fonts;  // the atlas's fonts by pixel size
  const Image* backdrop = nullptr;  // left to the scene this frame
  ImDrawList* list() { return ImGui::GetForegroundDrawList(); }

  ImFont* fontFor(float size) {
    // pick() also records the size, so this lookup is what triggers a rebuild: text of a new size
    // is drawn with a scaled font now and gets its own after a later buildAtlas().
    auto it = fonts.find(sizes.pick(size));
    return it != fonts.end() ? it->second : ImGui::GetFont();
  }
  // Between frames only: the atlas's texture is in use while a frame is recorded.
  void buildAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    // Clearing the atlas frees its fonts, so the pointers in the map have to go with it.
    io.Fonts->Clear();
    fonts.clear();
    // At init() no text has asked for a size yet and 28 is built alone; later calls get the sizes
    // asked for since the previous build.
    for (int px : sizes.take(28)) {
      ImFontConfig cfg;
      // Glyphs at their exact size on whole pixels: sharp edges rather than a soft oversampled blur.
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      ImFont* f = ttf ? io.Fonts->AddFontFromFileTTF(BUSGAME_FONT, static_cast<float>(px), &cfg) : nullptr;
      if (!f) {
        cfg.SizePixels = static_cast<float>(px);
        f = io.Fonts->AddFontDefault(&cfg);
      }
      fonts[px] = f;
    }
    io.Fonts->Build();
    // During init() the OpenGL backend has not started and there is no texture to replace. On
    // later rebuilds the old texture no longer matches the new glyph positions, so it is replaced
    // at once.
    if (glBackend) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
  }

  void text(const Rect& r, const std::string& s, float size, const Color& c, TextAnchor a, bool wrap) {
    if (s.empty() || size <= 0) return;
    ImFont* font = fontFor(size);
    // At the atlas's own size each glyph lands texel for pixel.
    if (std::abs(font->FontSize - size) < 0.5f) size = font->FontSize;
    // ImGui takes a wrap width of 0 as no wrapping, so a wrapped text in a rectangle without width
    // gets 1 instead.
    const float wrapW = wrap ? std::max(r.w, 1.0f) : 0.0f;
    // Measured with the same size and wrap width as it is drawn, or centred and right-aligned text
    // would be off. The block is aligned as a whole; its lines share a left edge.
    const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, wrapW, s.c_str());
    list()->AddText(font, size, alignedPos(r, sz, a), rgba(c), s.c_str(), nullptr, wrapW);
  }
  void box(const Rect& r, ImU32 fill, float rounding = 0) {
    list()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), fill, rounding);
  }
};

ImguiDrawer::ImguiDrawer() : impl_(std::make_unique<Impl>()) {}

ImguiDrawer::~ImguiDrawer() {
  overlay().setShown(false);
  // The backends go before the context, because they keep their state in it.
  if (impl_->glBackend) ImGui_ImplOpenGL3_Shutdown();
  if (impl_->sdlBackend) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
}

bool ImguiDrawer::init(void* sdlWindow, void* glContext, std::string& error) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the overlay is worth remembering between runs
  io.LogFilename = nullptr;
  impl_->ttf = std::filesystem::exists(BUSGAME_FONT);
  impl_->window = static_cast<SDL_Window*>(sdlWindow);
  // An ImGui context has to exist by now, since the atlas belongs to it.
  impl_->buildAtlas();
  impl_->sdlBackend = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(sdlWindow), glContext);
  if (!impl_->sdlBackend) {
    error = "the UI cannot attach to the window";
    return false;
  }
  impl_->glBackend = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!impl_->glBackend) {
    error = "the UI cannot draw with this OpenGL";
    return false;
  }
  // Reached only when both backends run, so a failed init() never reports the overlay as shown.
  overlay().setShown(true);
  return true;
}

void ImguiDrawer::processEvent(const void* e) { ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(e)); }

void ImguiDrawer::beginFrame() {
  // Sizes first asked for in earlier frames get their fonts here, before the new frame starts
  // using the atlas.
  if (impl_->sizes.rebuildDue()) impl_->buildAtlas();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Everything here is laid out in the drawable's pixels (the UI's rectangles, the hit test), so
  // ImGui draws one unit to one pixel; its SDL backend would count window units, which a
  // high-density screen makes half as many.
  if (impl_->window) {
    // Has to sit between the SDL backend's NewFrame, which writes its own DisplaySize, and
    // ImGui::NewFrame, which reads it. A zero size leaves the backend's values in place.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    if (w > 0 && h > 0) {
      ImGuiIO& io = ImGui::GetIO();
      io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
      io.DisplayFramebufferScale = ImVec2(1, 1);
    }
  }
  ImGui::NewFrame();
}

namespace {

// Canvases by sort order, each one's controls drawn parents first, in hierarchy order.
std::vector<const Canvas*> drawnCanvases(const Engine& engine) {
  std::vector<const Canvas*> canvases;
  for (auto* c : engine.liveObjectsOfType<Canvas>()) {
    bool nested = false;
    // A canvas below another is reached by walking down from the outer one; listing it as well
    // would draw it twice.
    for (const Object* p = c->object().parent(); p && !nested; p = p->parent()) nested = p->getComponent<Canvas>() != nullptr;
    if (!nested && c->isActiveAndEnabled()) canvases.push_back(c);
  }
  // A stable sort keeps canvases of equal sortOrder in the order the engine lists them, so which
  // one lies on top does not depend on the sort.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return canvases;
}

// An image of no opacity and a text of no letters leave no mark.
bool drawsSomething(const Component& c) {
  if (auto* img = dynamic_cast<const Image*>(&c)) return img->color.a > 0.0f;
  if (auto* t = dynamic_cast<const Text*>(&c)) return !t->text.empty();
  // Any other component answers false, Button included; firstDrawn() looks for that one itself.
  return dynamic_cast<const Slider*>(&c) || dynamic_cast<const Scrollbar*>(&c);
}

// The first UI element drawRetainedUi would draw, in its order; nullptr for none.
const Component* firstDrawn(const Object& o) {
  // Follows the walk in drawRetainedUi(): an object's own components, then its button box, then
  // its children. Change the two together, or an image with something beneath it could be taken as
  // the backdrop.
  if (!o.activeInHierarchy()) return nullptr;
  for (const auto& comp : o.components())
    if (comp->enabled() && drawsSomething(*comp)) return comp.get();
  if (o.getComponent<Button>()) return o.getComponent<Button>();
  for (const auto& ch : o.children())
    if (const Component* c = firstDrawn(*ch)) return c;
  return nullptr;
}

}  // namespace

bool ImguiDrawer::takeBackdrop(const Engine& engine, int w, int h, Color& out) {
  // Reset first, so that a frame without a backdrop does not go on skipping the image of an
  // earlier one.
  impl_->backdrop = nullptr;
  for (const Canvas* c : drawnCanvases(engine)) {
    const Component* first = firstDrawn(c->object());
    // A canvas that draws nothing is passed over; the first one that draws something decides the
    // result, whatever later ones hold.
    if (!first) continue;
    // Null when a text, slider, scrollbar or bare button comes first. Only a translucent image
    // qualifies; an opaque one is drawn with the other controls.
    const auto* img = dynamic_cast<const Image*>(first);
    // A button's image darkens as it is pressed: drawn as a control, never as a backdrop.
    if (!img || img->object().getComponent<Button>() || img->color.a <= 0.0f || img->color.a >= 1.0f) return false;
    const Rect r = img->screenRect();
    // The image has to cover the whole screen: at 1280 x 720, one at (-10, -10) of 1300 x 740
    // passes, while one at (0, 0) of 1280 x 719 does not.
    if (r.x > 0 || r.y > 0 || r.x + r.w < static_cast<float>(w) || r.y + r.h < static_cast<float>(h)) return false;
    impl_->backdrop = img;
    out = img->color;
    return true;
  }
  return false;
}

void ImguiDrawer::drawRetainedUi(const Engine& engine) {
  const std::vector<const Canvas*> canvases = drawnCanvases(engine);
  // A std::function, because the lambda calls itself through the captured name. An inactive object
  // ends the walk for its whole branch.
  std::function<void(const Object&)> visit = [&](const Object& o) {
    if (!o.activeInHierarchy()) return;
    // Only font sizes need the scale; the rectangles from screenRect() are used as they come.
    const float scale = canvasScale(o, engine);
    const Button* button = o.getComponent<Button>();
    const bool pressed = button && button->pressedFrames > 0;
    // A pressed or disabled button darkens whatever draws it, as a colour-tint transition does.
    const float tint = pressed ? 0.7f : (button && !button->interactable ? 0.8f : 1.0f);
    bool drewBackground = false;
    for (const auto& comp : o.components()) {
      if (!comp->enabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(comp.get())) {
        if (img == impl_->backdrop) {
          drewBackground = true;
          continue;
        }
        Color c = img->color;
        c.r *= tint, c.g *= tint, c.b *= tint;
        impl_->box(img->screenRect(), rgba(c));
        drewBackground = true;
      } else if (auto* t = dynamic_cast<const Text*>(comp.get())) {
        impl_->text(t->screenRect(), t->text, static_cast<float>(t->fontSize) * scale, t->color, t->alignment, true);
      } else if (auto* s = dynamic_cast<const Slider*>(comp.get())) {
        const Rect r = s->screenRect();
        const float range = s->maxValue - s->minValue;
        // Equal limits give 0 instead of a division by zero. A value of 15 between 10 and 30 gives
        // 0.25: a quarter of the track is filled and the knob sits at that point.
        const float f = range != 0 ? std::clamp((s->value() - s->minValue) / range, 0.0f, 1.0f) : 0.0f;
        const float th = std::max(4.0f, r.h * 0.3f);
        const Rect track{r.x, r.y + (r.h - th) / 2, r.w, th};
        impl_->box(track, IM_COL32(90, 90, 90, 230), th / 2);
        impl_->box(Rect{track.x, track.y, track.w * f, th}, IM_COL32(60, 160, 255, 255), th / 2);
        impl_->list()->AddCircleFilled(ImVec2(r.x + r.w * f, r.y + r.h / 2), r.h * 0.45f, IM_COL32(245, 245, 245, 255));
      } else if (auto* sb = dynamic_cast<const Scrollbar*>(comp.get())) {
        const Rect r = sb->screenRect();
        impl_->box(r, IM_COL32(60, 60, 60, 200), 4);
        // The thumb is a quarter of the bar, so it travels the other three quarters: in a bar 200
        // high, 0.5 puts the 50 high thumb 75 below the top.
        const float v = std::clamp(sb->value, 0.0f, 1.0f);
        // A vertical bar (taller than wide) scrolls from the top; a horizontal one from the left.
        if (r.h >= r.w) impl_->box(Rect{r.x, r.y + (r.h - r.h * 0.25f) * v, r.w, r.h * 0.25f}, IM_COL32(200, 200, 200, 255), 4);
        else impl_->box(Rect{r.x + (r.w - r.w * 0.25f) * v, r.y, r.w * 0.25f, r.h}, IM_COL32(200, 200, 200, 255), 4);
      }
    }
    // A button without an enabled image gets a plain grey box, 225 normally and 157 while pressed.
    // It is drawn before the children, so a label below the button in the hierarchy stays readable
    // on top.
    if (button && !drewBackground) {
      const int g = static_cast<int>(225 * tint);
      impl_->box(button->screenRect(), IM_COL32(g, g, g, 255), 6);
    }
    for (const auto& ch : o.children()) visit(*ch);
  };
  for (const Canvas* c : canvases) visit(c->object());
}

void ImguiDrawer::drawFocus(const Engine& engine) {
  const UIElement* f = uiFocused(engine);
  if (!f) return;
  const Rect r = f->screenRect();
  // Two rings, dark under light, read on both the light buttons and the dark panels; the ring
  // pulses gently so it is found at a glance.
  const float grow = std::max(3.0f, std::min(r.w, r.h) * 0.06f);
  // Swings between 0.5 and 1, so the ring dims but never disappears; a cycle takes 2 pi / 5, about
  // 1.26 seconds.
  const float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(ImGui::GetTime()) * 5.0f);
  ImDrawList* d = impl_->list();
  d->AddRect(ImVec2(r.x - grow, r.y - grow), ImVec2(r.x + r.w + grow, r.y + r.h + grow), IM_COL32(10, 20, 40, 220), 8, 0,
             grow * 1.6f);
  // Same rectangle as the dark ring at half its thickness, so a dark rim remains on both sides.
  d->AddRect(ImVec2(r.x - grow, r.y - grow), ImVec2(r.x + r.w + grow, r.y + r.h + grow),
             IM_COL32(255, 210, 40, static_cast<int>(255 * pulse)), 8, 0, grow * 0.8f);
}

void ImguiDrawer::drawGuiRecords(const Gui& gui) {
  // Shows the last completed pass; items recorded outside a pass are not drawn here.
  for (const GuiItem& item : gui.lastPass()) {
    if (item.kind == GuiItem::Button) {
      impl_->box(item.rect, IM_COL32(70, 70, 70, 220), 4);
      // The text size follows the button's height rather than the recorded style: 50 high gives
      // 20, and anything up to 35 high gives 14.
      impl_->text(item.rect, item.text, std::max(14.0f, item.rect.h * 0.4f), Color(1, 1, 1, 1), TextAnchor::MiddleCenter, false);
    } else {
      impl_->text(item.rect, item.text, static_cast<float>(item.style.fontSize), item.style.textColor, item.style.alignment, true);
    }
  }
}

void ImguiDrawer::drawOverlay() {
  ImDrawList* d = impl_->list();
  for (const OverlayShape& s : overlay().shapes()) {
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(ImVec4(s.color.r, s.color.g, s.color.b, s.color.a));
    std::vector<ImVec2> pts;
    pts.reserve(s.points.size());
    for (const auto& p : s.points) pts.emplace_back(p.x, p.y);
    // A shape with too few points is skipped: a polygon needs three, a line two, a disc one. The
    // fill expects a convex outline.
    if (s.kind == OverlayShape::Polygon && pts.size() >= 3)
      d->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), c);
    else if (s.kind == OverlayShape::Line && pts.size() >= 2)
      d->AddPolyline(pts.data(), static_cast<int>(pts.size()), c, 0, s.width);
    else if (s.kind == OverlayShape::Disc && !pts.empty())
      d->AddCircleFilled(pts[0], s.radius, c, 24);
  }
}

void ImguiDrawer::drawAds(const AdOverlayLayout& ads) {
  auto placeholder = [&](const Rect& r, const char* label, ImU32 fill) {
    // A rectangle without area draws nothing, so an absent ad needs no flag of its own.
    if (r.w <= 0 || r.h <= 0) return;
    impl_->box(r, fill);
    impl_->list()->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), IM_COL32(255, 255, 255, 255), 0, 0, 2);
    impl_->text(r, label, std::min(24.0f, r.h * 0.4f), Color(1, 1, 1, 1), TextAnchor::MiddleCenter, false);
  };
  placeholder(ads.topBanner, "Ad banner 320 x 50", IM_COL32(40, 40, 120, 235));
  placeholder(ads.rectangle, "Ad 300 x 250", IM_COL32(40, 90, 40, 235));
  // The close button belongs to the full-screen ad and is drawn after it, or the ad would cover
  // it.
  if (ads.interstitial.w > 0) {
    placeholder(ads.interstitial, "Full-screen ad", IM_COL32(20, 20, 20, 250));
    const Rect& c = ads.closeButton;
    impl_->list()->AddCircleFilled(ImVec2(c.x + c.w / 2, c.y + c.h / 2), c.w / 2, IM_COL32(230, 230, 230, 255));
    impl_->text(c, "X", c.h * 0.6f, Color(0.1f, 0.1f, 0.1f, 1), TextAnchor::MiddleCenter, false);
  }
}

void ImguiDrawer::drawTouchControls(const TouchLayout& l, const TouchReading& r) {
  ImDrawList* d = impl_->list();
  d->AddCircleFilled(ImVec2(l.stickX, l.stickY), l.stickRadius, IM_COL32(255, 255, 255, 50), 48);
  d->AddCircle(ImVec2(l.stickX, l.stickY), l.stickRadius, IM_COL32(255, 255, 255, 160), 48, 3);
  // Full steering moves the knob 0.7 of the stick's radius: with a radius of 100 it shifts 70
  // sideways, and its own radius is 35.
  d->AddCircleFilled(ImVec2(l.stickX + r.steer * l.stickRadius * 0.7f, l.stickY), l.stickRadius * 0.35f, IM_COL32(255, 255, 255, 170), 32);
  // The sign of throttle brightens one pedal; at zero both stay dim.
  impl_->box(l.gas, r.throttle > 0 ? IM_COL32(80, 220, 80, 200) : IM_COL32(80, 220, 80, 110), 8);
  impl_->box(l.brake, r.throttle < 0 ? IM_COL32(230, 70, 70, 200) : IM_COL32(230, 70, 70, 110), 8);
}

void ImguiDrawer::drawSpeed(float kmh, int w, int h) {
  char buf[32];
  // The sign is dropped, so reversing at -12.6 shows "13 km/h".
  std::snprintf(buf, sizeof buf, "%d km/h", static_cast<int>(std::lround(std::fabs(kmh))));
  // One eighteenth of the height: 60 pixels at 1080, and never below 18. The box ends 0.2 of that
  // size above the bottom edge.
  const float size = std::max(18.0f, static_cast<float>(h) / 18.0f);
  const Rect r{static_cast<float>(w) * 0.35f, static_cast<float>(h) - size * 1.6f, static_cast<float>(w) * 0.3f, size * 1.4f};
  impl_->box(r, IM_COL32(0, 0, 0, 120), 8);
  impl_->text(r, buf, size, Color(1, 1, 1, 1), TextAnchor::MiddleCenter, false);
}

void ImguiDrawer::drawDebugOverlay(const std::string& line) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float size = 18;
  ImFont* font = impl_->fontFor(size);
  const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, line.c_str());
  // The box is 16 wider and 10 taller than the text, which starts at (8, 5), so the margins are
  // equal on opposite sides.
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(extent.x + 16, extent.y + 10), IM_COL32(0, 0, 0, 170));
  dl->AddText(font, size, ImVec2(8, 5), IM_COL32(255, 255, 255, 255), line.c_str());
}

void ImguiDrawer::drawRecordingDot(int w, int h) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // Follows the shorter side, so the dot looks alike in portrait and landscape: 720 gives 8.64
  // pixels, and small windows keep at least 6.
  const float r = std::max(6.0f, static_cast<float>(std::min(w, h)) * 0.012f);
  // Below the top banner's strip, clear of the corner the pause button sits in.
  const ImVec2 c(static_cast<float>(w) - r * 3.0f, static_cast<float>(h) * 0.16f);
  dl->AddCircleFilled(c, r + 2, IM_COL32(255, 255, 255, 220), 24);
  dl->AddCircleFilled(c, r, IM_COL32(220, 20, 30, 255), 24);
}

void ImguiDrawer::endFrame() {
  // Up to here the draw calls have only filled lists; the pixels appear now, over what the
  // framebuffer already holds, so the scene must be drawn before this.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace bg
