#ifdef ZV_HAVE_DESKTOP
#include "desktop/ui_painter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "desktop/model/text_layout.h"
#include "desktop/scene_renderer.h"
#include "platform/render/mesh.h"
#include "race/minimap.h"
#include "race/race_view.h"
#include "platform/input/input.h"

namespace zv::desktop {

namespace {

// Positions arrive in window pixels with y down, so y is flipped on the way to clip space: in a
// 720 pixel high window y = 0 becomes 1 and y = 720 becomes -1.
constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in vec4 a_style;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
out vec4 v_shape;
out vec4 v_style;
void main() {
  v_uv = a_uv;
  v_local = a_local;
  v_color = a_color;
  v_shape = a_shape;
  v_style = a_style;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Three fragment shaders, one per kind of quad, so that a software renderer (which runs every branch of
// a shader for every pixel) shades a box without the text's texture fetch and the ellipse's maths.
// Boxes: a rounded box (shape = half size, radius) with gradient, rim and edge softness in style;
// ellipses: an ellipse filling the half size, with the same style; text: the distance-field atlas
// (style.x shifts the edge, style.y widens the smoothing for shadows).
constexpr const char* kUiFsHead = R"(
in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
in vec4 v_shape;
in vec4 v_style;
layout(location = 0) out vec4 o_color;
)";

// `d` is the signed distance to the outline in pixels, negative inside. Alpha is one half on the
// outline and fades over `soft` pixels centred on it. A gradient of 0.22 multiplies the colour by
// 1.22 at the top and 0.78 at the bottom. A rim of 3 pixels blends in between d = -3.5 and d =
// -2.5, towards white for a positive style.z and towards black for a negative one.
constexpr const char* kUiFsShape = R"(
vec4 styled(float d) {
  vec2 half_ = v_shape.xy;
  float soft = max(v_style.w, 1.0);
  float a = clamp(0.5 - d / soft, 0.0, 1.0);
  vec3 c = v_color.rgb;
  float t = clamp(v_local.y / max(half_.y, 1.0), -1.0, 1.0);
  c *= 1.0 - v_style.x * t;
  float rim = v_style.y > 0.0 ? clamp(d + v_style.y + 0.5, 0.0, 1.0) : 0.0;
  vec3 rc = v_style.z >= 0.0 ? mix(c, vec3(1.0), v_style.z) : c * (1.0 + v_style.z);
  c = mix(c, rc, rim);
  return vec4(clamp(c, 0.0, 1.0), v_color.a * a);
}
)";

// Shrinks the box by its corner radius, measures the distance to that smaller box and takes the
// radius off again, which rounds the corners.
constexpr const char* kUiFsBox = R"(
void main() {
  vec2 q = abs(v_local) - v_shape.xy + vec2(v_shape.z);
  float d = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - v_shape.z;
  o_color = styled(d);
}
)";

// For a circle the approximation is exact: radius 10 at 5 pixels from the centre gives k = 0.5, g
// = 0.05 and d = -5. At the very centre g is 0, so the division is replaced by the smaller radius.
constexpr const char* kUiFsEllipse = R"(
void main() {
  // Distance approximation, good near the outline: scaled by the gradient's length.
  vec2 r = max(v_shape.xy, vec2(0.5));
  float k = length(v_local / r);
  float g = length(v_local / (r * r));
  float d = g > 0.0 ? k * (k - 1.0) / g : -min(r.x, r.y);
  o_color = styled(d);
}
)";

// The flat inside of a box or a disc, away from its outline and rim: only the colour, which the
// vertices already carry with the box's gradient. A software renderer shades most of a big panel here.
constexpr const char* kUiFsFlat = R"(
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

// The smoothing width follows how fast the distance changes per screen pixel, so glyph edges stay
// equally sharp at any size. The lower bound keeps smoothstep's two edges apart where the field is
// flat.
constexpr const char* kUiFsText = R"(
uniform sampler2D u_atlas;
void main() {
  float dist = texture(u_atlas, v_uv).r;
  float w = max(fwidth(dist), 1e-4) * 0.7 * v_style.y;
  float edge = 0.5 + v_style.x;
  float a = smoothstep(edge - w, edge + w, dist);
  o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// Face indices in the atlas; Init refuses an atlas with fewer than two faces so that both are
// valid.
constexpr int kBold = 0, kRegular = 1;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 are where char is signed.
std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Squeezes the brightness into 0.35 to 0.65, so even black or white ends up a middle grey. The
// default button blue has a brightness of 0.37 and becomes 0.46. The lowered alpha also tells the
// callers that the result is no longer opaque.
Color Grey(Color c) {
  const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const float g = 0.35f + l * 0.3f;
  return {g, g, g, c.a * 0.75f};
}

// Text on a greyed-out button: lighter than the button's grey so that it still reads.
Color GreyText(Color c) {
  // The same brightness weights as Grey, mapped to 0.55 to 0.85: white text becomes 0.85, against
  // 0.65 for a white button.
  const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const float g = 0.55f + l * 0.3f;
  return {g, g, g, c.a * 0.8f};
}

// With k from -1 to 1 the channels stay within 0 to 1: 0.42 lightened by 0.12 gives 0.49, darkened
// by 0.25 it gives 0.315. Alpha is left alone.
Color Shade(Color c, float k) {  // k > 0 lightens, k < 0 darkens
  if (k >= 0) return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
  return {c.r * (1 + k), c.g * (1 + k), c.b * (1 + k), c.a};
}

// The part of a box with a 1 px soft edge that it covers opaquely (when its colour is): its inside, in
// from the sides far enough to clear the rounded corners. A shadow painted under it can leave that out.
ScreenRect OpaqueInside(const ScreenRect& r, float radius) {
  const float rr = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
  const float m = 1.5f;  // half the soft edge, and a pixel to spare
  // The inside's corner lies (rr - s) * sqrt(2) - rr from the rounded outline: at least m inside it.
  const float s = rr > m ? rr - (rr - m) / std::sqrt(2.0f) : m;
  // With a radius of 16 the inset s is 16 - 14.5 / 1.414, about 5.75 pixels. A box too small for
  // the inset gives an empty rectangle, and an empty hole leaves nothing out in Rect.
  return ScreenRect{r.x + s, r.y + s, std::max(r.w - 2 * s, 0.0f), std::max(r.h - 2 * s, 0.0f)};
}

// The Button that owns this object's look: on the object itself, or on an ancestor a label sits in.
const Button* ButtonAbove(const SceneObject* o, int levels) {
  // `levels` counts the steps upwards: 0 looks at the object alone, 2 also at its parent and
  // grandparent. The nearest Button wins.
  for (int i = 0; o && i <= levels; ++i, o = o->parent())
    if (const Button* b = o->GetComponent<Button>()) return b;
  return nullptr;
}

// No button at all counts as enabled, so plain images and labels keep their colours.
bool Disabled(const Button* b) { return b && !b->interactable; }

// A pressed button sinks this many reference pixels, with what it holds; its shadow tightens under it.
constexpr float kPressSink = 4.0f;

constexpr Color kButtonColor{0.10f, 0.42f, 0.86f, 1.0f};

constexpr Color kMapGrass{0.31f, 0.54f, 0.23f, 1.0f};
constexpr Color kPlayerIcon{1.0f, 0.85f, 0.1f, 1.0f};
constexpr Color kGateIcon{0.1f, 0.9f, 1.0f, 1.0f};

// What the corner map shows: around the MiniMap's target, else around the view camera.
MapProjection MapViewOf(Engine& engine, const ScreenRect& rect) {
  MapProjection view;
  // Paint uses this snapped rectangle as the hole in the frame, so the hole and the map picture
  // share the same edges.
  view.rect = SnapToPixels(rect);
  // Without a live target the MiniMap's radius is still used, and just the centre falls back to
  // the camera.
  if (auto* map = engine.FindObjectOfType<MiniMap>()) {
    view.radius = map->radius;
    if (SceneObject* t = map->target.get()) {
      view.centre = t->position();
      return view;
    }
  }
  if (Camera* c = FindViewCamera(engine)) view.centre = c->gameObject().position();
  return view;
}

// A car's body colour: its biggest opaque shape.
Color BodyColour(SceneObject& car) {
  // The pale grey stays when no enabled, opaque shape is found. `bulk` starts below zero so that
  // even a flat shape of zero volume can win; among equal volumes the first one found is kept.
  Color best{0.85f, 0.85f, 0.88f, 1.0f};
  float bulk = -1.0f;
  car.Walk([&](SceneObject& o) {
    for (MeshRenderer* m : o.GetComponents<MeshRenderer>()) {
      if (!m->enabled() || m->color.a < 1.0f) continue;
      const float v = m->size.x * m->size.y * m->size.z;
      if (v > bulk) bulk = v, best = m->color;
    }
    return true;
  });
  return best;
}

}  // namespace

UiPainter::~UiPainter() {
  // Zero marks an object never created, as after a failed Init. The GL context must still be
  // current here.
  if (texture_) glDeleteTextures(1, &texture_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiPainter::Init(std::unique_ptr<FontAtlas> atlas, std::string& error) {
  if (!atlas || atlas->faceCount() < 2) {
    error = "the UI needs a font atlas with a bold and a regular face";
    return false;
  }
  atlas_ = std::move(atlas);
  const std::string head(kUiFsHead), shape(kUiFsShape);
  if (!programs_[0].Build("ui box", kUiVs, head + shape + kUiFsBox, error)) return false;
  if (!programs_[1].Build("ui ellipse", kUiVs, head + shape + kUiFsEllipse, error)) return false;
  if (!programs_[2].Build("ui text", kUiVs, head + kUiFsText, error)) return false;
  if (!programs_[3].Build("ui flat", kUiVs, kUiFsFlat, error)) return false;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_->width(), atlas_->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas_->pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  auto attr = [&](GLuint index, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  attr(0, 2, offsetof(Vertex, x));
  attr(1, 2, offsetof(Vertex, u));
  attr(2, 2, offsetof(Vertex, lx));
  attr(3, 4, offsetof(Vertex, r));
  attr(4, 4, offsetof(Vertex, hw));
  attr(5, 4, offsetof(Vertex, s0));
  glBindVertexArray(0);
  return true;
}

// (cx, cy) is the centre of the shape, not of this quad: the local coordinates are measured from
// it, so a piece cut out of a shape is shaded exactly as that part of the whole would be.
void UiPainter::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float cx,
                     float cy, Color c, float hw, float hh, float radius, float mode, float s0, float s1, float s2,
                     float s3) {
  auto v = [&](float x, float y, float u, float vv) {
    return Vertex{x, y, u, vv, x - cx, y - cy, c.r, c.g, c.b, c.a, hw, hh, radius, mode, s0, s1, s2, s3};
  };
  const Vertex a = v(x0, y0, u0, v0), b = v(x1, y0, u1, v0), d = v(x1, y1, u1, v1), e = v(x0, y1, u0, v1);
  // Two triangles, six vertices. Flush steps through the batch in sixes and relies on this.
  batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

void UiPainter::FlatQuad(float x0, float y0, float x1, float y1, Color top, Color bottom) {
  auto v = [&](float x, float y, const Color& c) {
    return Vertex{x, y, 0, 0, 0, 0, c.r, c.g, c.b, c.a, 0, 0, 0, 3.0f, 0, 0, 0, 0};
  };
  const Vertex a = v(x0, y0, top), b = v(x1, y0, top), d = v(x1, y1, bottom), e = v(x0, y1, bottom);
  batch_.insert(batch_.end(), {a, b, d, a, d, e});
}

void UiPainter::Rect(const ScreenRect& r, Color c, const Shape& s, float fill, const ScreenRect* hole) {
  if (r.w <= 0 || r.h <= 0 || c.a <= 0 || fill <= 0) return;
  if (!hole && fill >= 1.0f) {
    // A whole shape: its inside, clear of the rounded outline, the soft edge and the rim, in plain
    // colour; the shaped shader only for the ring around it.
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    const float margin = std::max(s.border, 0.0f) + std::max(s.softness, 1.0f) + 1.5f;
    float ix = 0, iy = 0;
    if (s.ellipse) {
      ix = hw * 0.7071f - margin, iy = hh * 0.7071f - margin;
    } else {
      const float inset = std::max(std::min(s.radius, std::min(hw, hh)), 0.0f) + margin;
      ix = hw - inset, iy = hh - inset;
    }
    if (ix > 4.0f && iy > 4.0f) {
      const float cx = r.x + hw, cy = r.y + hh;
      const ScreenRect inner{cx - ix, cy - iy, 2 * ix, 2 * iy};
      Rect(r, c, s, 1.0f, &inner);
      // The box's gradient runs with its local y over the half height, as the shaped shader has it.
      auto at = [&](float t) {
        const float k = 1.0f - s.gradient * std::clamp(t, -1.0f, 1.0f);
        return Color{std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f),
                     c.a};
      };
      FlatQuad(inner.x, inner.y, inner.x + inner.w, inner.y + inner.h, at(-iy / std::max(hh, 1.0f)),
               at(iy / std::max(hh, 1.0f)));
      return;
    }
  }
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  const float cx = r.x + hw, cy = r.y + hh;
  const float pad = s.softness;  // room for the soft edge
  const float x1 = r.x + r.w * std::min(fill, 1.0f);
  const float qx0 = r.x - pad, qy0 = r.y - pad, qx1 = fill >= 1.0f ? x1 + pad : x1, qy1 = r.y + r.h + pad;
  auto quad = [&](float ax, float ay, float bx, float by) {
    if (bx > ax && by > ay)
      Quad(ax, ay, bx, by, 0, 0, 0, 0, cx, cy, c, hw, hh, std::min(s.radius, std::min(hw, hh)),
           s.ellipse ? 1.0f : 0.0f, s.gradient, s.border, s.borderLight, s.softness);
  };
  if (!hole) {
    quad(qx0, qy0, qx1, qy1);
    return;
  }
  // The ring of the quad around the hole, in up to four strips shaded as the whole quad would be.
  const float hx0 = std::clamp(hole->x, qx0, qx1), hx1 = std::clamp(hole->x + hole->w, qx0, qx1);
  const float hy0 = std::clamp(hole->y, qy0, qy1), hy1 = std::clamp(hole->y + hole->h, qy0, qy1);
  quad(qx0, qy0, qx1, hy0);
  quad(qx0, hy1, qx1, qy1);
  quad(qx0, hy0, hx0, hy1);
  quad(hx1, hy0, qx1, hy1);
}

void UiPainter::Shadow(const ScreenRect& r, float radius, float blur, float alpha, const ScreenRect* hole) {
  Shape s;
  s.radius = radius;
  s.softness = blur;
  // The shadow drops by 0.4 of its blur: 5.6 pixels for a blur of 14, fading over 7 pixels on
  // either side of its outline. The hole is not moved along, since it marks what is covered in the
  // window.
  Rect(ScreenRect{r.x, r.y + blur * 0.4f, r.w, r.h}, Color{0, 0, 0, alpha}, s, 1.0f, hole);
}

void UiPainter::Text(std::string_view text, const ScreenRect& box, float em, Color color, TextLabel::Align align) {
  if (!atlas_ || text.empty() || color.a <= 0) return;
  // `em` is in window pixels, so the threshold grows with the window: 20 at a height of 720, 30 at
  // 1080.
  const FontFace& face = atlas_->face(em >= 20.0f * screen_.y / 720.0f ? kBold : kRegular);
  TextStyle style;
  style.emPixels = em;
  style.align = align;
  const TextBlock block = LayOutText(face, text, style, box);
  const float luma = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
  if (luma > 0.45f) {
    // A soft shadow a little below the glyphs, wider than them.
    const float dy = std::max(1.0f, em * 0.05f);
    const Color sc{0, 0, 0, 0.6f * color.a};
    // All shadows are queued before the first glyph, so no shadow darkens a neighbouring letter.
    // Style -0.12 lowers the edge from 0.5 to 0.38, which fattens the shape, and 4.0 makes the
    // smoothing four times as wide.
    for (const PlacedGlyph& g : block.glyphs)
      Quad(g.x0, g.y0 + dy, g.x1, g.y1 + dy, g.u0, g.v0, g.u1, g.v1, 0, 0, sc, 0, 0, 0, 2.0f, -0.12f, 4.0f, 0, 0);
  }
  for (const PlacedGlyph& g : block.glyphs)
    Quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, 0, 0, color, 0, 0, 0, 2.0f, 0.0f, 1.0f, 0, 0);
}

void UiPainter::Label(const TextLabel& label, const ScreenRect& r, float scale, float dim) {
  Color c = label.color;
  // `dim` works as a switch: any value below 1 greys the text, and how far below makes no
  // difference.
  if (dim < 1.0f) c = GreyText(c);
  Text(label.text, r, label.fontSize * scale, c, label.align);
}

void UiPainter::DefaultButton(const Button& b, const ScreenRect& r, float scale, float press, bool hover) {
  const bool round = std::abs(r.w - r.h) <= 0.02f * std::max(r.w, r.h);
  Color c = kButtonColor;
  if (!b.interactable) c = Grey(c);
  else if (press > 0) c = Shade(c, -0.25f * press);
  else if (hover) c = Shade(c, 0.12f);
  Shape s;
  s.ellipse = round;
  s.radius = 16.0f * scale;
  // Pressed in, the face flattens (less of a top-lit gradient) and its rim darkens.
  s.gradient = 0.22f * (1.0f - 0.6f * press);
  s.border = 3.0f * scale;
  s.borderLight = 0.35f - 0.6f * press;
  const ScreenRect inside = OpaqueInside(r, round ? std::min(r.w, r.h) * 0.5f : s.radius);
  Shadow(r, round ? r.w * 0.5f : s.radius, (6.0f - 4.0f * press) * scale, (0.35f - 0.15f * press) * c.a,
         c.a >= 1.0f ? &inside : nullptr);
  Rect(r, c, s);
}

void UiPainter::SliderLook(const Slider& sl, const ScreenRect& r, float scale) {
  const float range = sl.maxValue - sl.minValue;
  // An empty or reversed range puts the knob at the left end and avoids a division by zero.
  const float t = range > 0 ? std::clamp((sl.value - sl.minValue) / range, 0.0f, 1.0f) : 0.0f;
  const float trackH = std::max(4.0f * scale, r.h * 0.3f);
  const float knob = std::max(trackH * 1.8f, std::min(r.h, 44.0f * scale));
  // The track is shortened by half a knob at each end, so the knob stays within the widget. At
  // scale 1 a 240 by 40 slider has a knob of 40 and a track of 200; at t = 0.25 the knob's centre
  // lies 20 + 50 = 70 pixels from the left.
  const ScreenRect track{r.x + knob * 0.5f, r.y + (r.h - trackH) * 0.5f, std::max(r.w - knob, 0.0f), trackH};
  Shape s;
  s.radius = trackH * 0.5f;
  Rect(track, Color{0.05f, 0.07f, 0.12f, 0.75f}, s);
  Rect(track, Color{1.0f, 0.62f, 0.10f, 1.0f}, s, t);
  const float kx = track.x + track.w * t;
  Shape k;
  k.ellipse = true;
  k.gradient = 0.15f;
  k.border = 2.0f * scale;
  k.borderLight = -0.3f;
  const ScreenRect kr{kx - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob};
  Shadow(kr, knob * 0.5f, 4.0f * scale, 0.35f);
  Rect(kr, Color{0.96f, 0.96f, 0.98f, 1.0f}, k);
}

void UiPainter::MapIcons(const MapProjection& view, float scale) {
  Shape disc;
  disc.ellipse = true;
  auto dot = [&](Vec2 p, float d, Color c, float rim, float rimLight) {
    disc.border = rim;
    disc.borderLight = rimLight;
    Rect(ScreenRect{p.x - d * 0.5f, p.y - d * 0.5f, d, d}, c, disc);
  };
  const RaceView* race = LiveRaceView();
  if (!race) {
    dot(view.ToScreen(view.centre), 12.0f * scale, kPlayerIcon, 2.0f * scale, -0.6f);
    return;
  }
  // The next gate: a ring, held at the rim in its direction while it is off the map.
  if (const SceneObject* gate = race->nextGate) {
    const float d = 18.0f * scale;
    Vec2 p = view.ToScreen(gate->position());
    if (!view.Inside(p, d * 0.5f)) p = view.ClampToRim(p, d * 0.5f);
    dot(p, d, Color{1, 1, 1, 0.95f}, 0, 0);
    dot(p, d - 5.0f * scale, kGateIcon, 0, 0);
    dot(p, d - 11.0f * scale, Color{1, 1, 1, 0.95f}, 0, 0);
  }
  // Opponents in their colours with a light rim, then the player's car on top.
  const SceneObject* player = race->player;
  for (SceneObject* car : race->cars) {
    if (car == player || !car->activeInHierarchy()) continue;
    const float d = 11.0f * scale;
    const Vec2 p = view.ToScreen(car->position());
    if (!view.Inside(p, d * 0.5f)) continue;
    Shadow(ScreenRect{p.x - d * 0.5f, p.y - d * 0.5f, d, d}, d * 0.5f, 3.0f * scale, 0.45f);
    dot(p, d, BodyColour(*car), 2.0f * scale, 0.75f);
  }
  if (player) {
    const float d = 16.0f * scale;
    const Vec2 p = view.ToScreen(player->position());
    Shadow(ScreenRect{p.x - d * 0.5f, p.y - d * 0.5f, d, d}, d * 0.5f, 4.0f * scale, 0.5f);
    dot(p, d, kPlayerIcon, 2.0f * scale, -0.65f);
    // Its nose: a dark dot towards where the car points (north up, +x right).
    const Vec3 f = player->forward();
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    if (len > 1e-3f) {
      const Vec2 n = p + Vec2(f.x / len, -f.z / len) * (d * 0.28f);
      dot(n, d * 0.36f, Color{0.15f, 0.1f, 0.0f, 1.0f}, 0, 0);
    }
  }
}

void UiPainter::Paint(Engine& engine, Vec2 screenSize, const UiEventSystem* /*events*/, const MapPainter& map) {
  screen_ = screenSize;
  const float scale = UiLayout::Scale(screenSize);
  const Vec2 mouse = Input::State().mousePosition;
  const double now = engine.unscaledTime();

  for (const PaintItem& item : UiLayout::Collect(engine, screenSize)) {
    ScreenRect r = item.rect;
    // A pressed button sinks, and everything on it with it (its caption, bars, a lock).
    if (const Button* above = ButtonAbove(item.object, 3))
      if (const float press = above->PressDepth(now); press > 0) r.y += press * kPressSink * scale;
    switch (item.kind) {
      case WidgetKind::Image: {
        const auto& img = static_cast<const Image&>(*item.widget);
        const Button* button = item.object->GetComponent<Button>();
        const float press = button ? button->PressDepth(now) : 0.0f;
        Color c = img.color;
        if (Disabled(button)) c = Grey(c);
        else if (press > 0) c = Shade(c, -0.2f * press);
        else if (button && r.Contains(mouse)) c = Shade(c, 0.1f);
        const std::string look = Lower(img.sprite);
        Shape s;
        if (look.find("minimap") != std::string::npos) {
          s.radius = 14.0f * scale;
          s.border = 3.0f * scale;
          s.borderLight = 0.3f;
          const float inset = 4.0f * scale;
          const MapProjection view =
              MapViewOf(engine, ScreenRect{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset});
          const Color grass{kMapGrass.r, kMapGrass.g, kMapGrass.b, c.a};
          // An opaque map's picture covers its rectangle, the grass under it included: the frame's
          // shadow and grass are painted only around it.
          const bool opaque = map && c.a >= 1.0f;
          const ScreenRect* hole = opaque ? &view.rect : nullptr;
          Shadow(r, s.radius, 8.0f * scale, 0.4f, hole);
          // Grass under everything: whatever the ground does not cover still reads as the field.
          Rect(r, grass, s, 1.0f, hole);
          if (map) {
            Flush();
            map(view, opaque ? grass : Color{0, 0, 0, 0});
          }
          MapIcons(view, scale);
          break;
        }
        if (look.find("round") != std::string::npos || look.find("circle") != std::string::npos) {
          s.ellipse = true;
        } else if (look.find("panel") != std::string::npos) {
          s.radius = 18.0f * scale;
          s.border = 2.0f * scale;
          s.borderLight = 0.25f;
          s.gradient = 0.05f;
          const ScreenRect inside = OpaqueInside(r, s.radius);
          Shadow(r, s.radius, 14.0f * scale, 0.35f * c.a, c.a >= 1.0f && img.fillAmount >= 1.0f ? &inside : nullptr);
        } else if (look.find("button") != std::string::npos) {
          s.radius = 16.0f * scale;
          s.gradient = 0.22f * (1.0f - 0.6f * press);
          s.border = 3.0f * scale;
          s.borderLight = 0.35f - 0.6f * press;
          const ScreenRect inside = OpaqueInside(r, s.radius);
          Shadow(r, s.radius, (6.0f - 4.0f * press) * scale, (0.35f - 0.15f * press) * c.a,
                 c.a >= 1.0f && img.fillAmount >= 1.0f ? &inside : nullptr);
        }
        Rect(r, c, s, std::clamp(img.fillAmount, 0.0f, 1.0f));
        break;
      }
      case WidgetKind::Text: {
        const auto& label = static_cast<const TextLabel&>(*item.widget);
        Label(label, r, scale, Disabled(ButtonAbove(item.object, 2)) ? 0.5f : 1.0f);
        break;
      }
      case WidgetKind::Button: {
        const auto& b = static_cast<const Button&>(*item.widget);
        if (item.object->GetComponent<Image>()) break;  // the Image paints the look
        DefaultButton(b, r, scale, b.PressDepth(now), r.Contains(mouse));
        break;
      }
      case WidgetKind::Slider:
        SliderLook(static_cast<const Slider&>(*item.widget), r, scale);
        break;
      case WidgetKind::Other:
        break;
    }
  }
  Flush();
}

void UiPainter::Flush() {
  if (batch_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
               GL_STREAM_DRAW);
  // One upload; a draw for each run of quads of one kind, in paint order.
  for (Program& p : programs_) {
    p.Use();
    SetUniform(p.Uniform("u_screen"), glm::vec2(screen_.x, screen_.y));
  }
  programs_[2].Use();  // a uniform is set on the program in use
  SetUniform(programs_[2].Uniform("u_atlas"), 0);
  int current = -1;
  for (std::size_t first = 0; first < batch_.size();) {
    const int mode = std::clamp(static_cast<int>(batch_[first].mode + 0.5f), 0, 3);
    std::size_t end = first + 6;
    while (end < batch_.size() && static_cast<int>(batch_[end].mode + 0.5f) == mode) end += 6;
    if (mode != current) programs_[static_cast<std::size_t>(mode)].Use();
    current = mode;
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
    first = end;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  batch_.clear();
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
