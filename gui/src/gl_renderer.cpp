/*
 * Paints a scene into an offscreen framebuffer with OpenGL 3.3 and copies that frame to a surface
 * on request. A draw secures a live context, chooses between a full repaint and the damage
 * rectangles, and runs one paint pass per rectangle; the kept frame supplies the other pixels.
 * Boxes, outer shadows and images go through one shader program, while dashed quads, inset
 * shadows, text and paths are rasterised into cached textures first. Clips and opacity layers are
 * stacks that a pass starts empty, and idle textures are freed after drawing. Separate functions
 * at the end judge from device nodes and environment variables whether a GPU can render.
 */
#include "gui/src/gl_renderer.hpp"

#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QSurface>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <unordered_map>

#include "gui/src/damage.hpp"
#include "gui/src/renderer.hpp"

namespace gui {
namespace {

// Contexts are made on the UI thread; the lock keeps a reader elsewhere safe all the same.
std::mutex& gl_strings_mutex() {
  static std::mutex m;
  return m;
}
GlStrings& gl_strings() {
  static GlStrings s;
  return s;
}
// Called once setup has the shaders linked, so last_gl_strings reports the newest working context.
void note_gl_strings(GlStrings s) {
  std::lock_guard lock(gl_strings_mutex());
  gl_strings() = std::move(s);
}

// One unit square serves for all quads: a_unit picks the corner and u_rect places it. v_local
// stays unrotated so the fragment shader can measure distances in the quad's own frame, while
// v_pos carries the rotated position that the clip test needs. Device y runs down and GL's runs
// up, hence the flip: on a target 200 px high, y = 0 maps to 1, y = 50 to 0.5 and y = 200 to -1.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_unit;
uniform vec4 u_rect;       // device x, y, w, h of the quad
uniform vec2 u_viewport;   // device size of the target
uniform float u_rotation;  // radians, about the quad's centre
uniform vec4 u_uv;         // texture source: u0, v0, u1, v1
out vec2 v_local;          // device px from the quad's top-left, unrotated
out vec2 v_pos;            // device px in the target
out vec2 v_uv;
void main() {
  v_local = a_unit * u_rect.zw;
  vec2 c = u_rect.xy + u_rect.zw * 0.5;
  vec2 d = u_rect.xy + v_local - c;
  float s = sin(u_rotation), k = cos(u_rotation);
  v_pos = c + vec2(k * d.x - s * d.y, s * d.x + k * d.y);
  v_uv = mix(u_uv.xy, u_uv.zw, a_unit);
  gl_Position = vec4(v_pos.x / u_viewport.x * 2.0 - 1.0, 1.0 - v_pos.y / u_viewport.y * 2.0, 0.0, 1.0);
}
)";

// Shapes are signed distances, negative inside. cover turns a distance into alpha over a one-pixel
// edge: d = -0.5 gives 1, 0 gives 0.5, and 0.5 gives 0. The corner radius comes from the quadrant
// the point lies in. A blurred shadow edge is the integral of a Gaussian, computed through erf:
// 0.5 on the edge, about 0.16 one sigma outside. Colours are premultiplied, so coverage, opacity
// and clip apply by multiplying all four channels. The array size 8 has to agree with the cap on
// stops in draw_box.
const char* kFragment = R"(#version 330 core
in vec2 v_local;
in vec2 v_pos;
in vec2 v_uv;
out vec4 o_color;
uniform int u_mode;            // 0 box, 1 outer shadow, 2 texture
uniform vec4 u_box;            // local x, y, w, h of the shape
uniform vec4 u_radii;          // top-left, top-right, bottom-right, bottom-left
uniform int u_inner_on;        // box: cut out an inner box (border ring)
uniform vec4 u_inner;
uniform vec4 u_inner_radii;
uniform vec4 u_color;          // premultiplied
uniform int u_stops;           // box: gradient stops (0: solid colour)
uniform vec4 u_stop_color[8];
uniform float u_stop_pos[8];
uniform vec3 u_grad;           // direction x, y and the gradient line's length
uniform float u_sigma;         // shadow: Gaussian sigma in device px
uniform vec4 u_hole;           // shadow: the casting box, kept clear
uniform vec4 u_hole_radii;
uniform sampler2D u_tex;
uniform float u_opacity;
uniform int u_gray;
uniform int u_mask_on;         // texture: rounded mask in local space
uniform int u_clip_on;
uniform vec4 u_clip;           // device x, y, w, h
uniform vec4 u_clip_radii;

float sd_box(vec2 p, vec4 b, vec4 r) {
  vec2 h = b.zw * 0.5;
  vec2 q = p - (b.xy + h);
  float rad = q.x < 0.0 ? (q.y < 0.0 ? r.x : r.w) : (q.y < 0.0 ? r.y : r.z);
  rad = min(rad, min(h.x, h.y));
  vec2 d = abs(q) - h + rad;
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}
float cover(float d) { return clamp(0.5 - d, 0.0, 1.0); }
float erf_approx(float x) {
  float s = sign(x), a = abs(x);
  float t = 1.0 / (1.0 + 0.3275911 * a);
  float y = 1.0 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * exp(-a * a);
  return s * y;
}
vec4 gradient(vec2 p) {
  vec2 c = u_box.xy + u_box.zw * 0.5;
  float t = clamp(dot(p - c, u_grad.xy) / max(u_grad.z, 1e-4) + 0.5, 0.0, 1.0);
  if (t <= u_stop_pos[0]) return u_stop_color[0];
  for (int i = 1; i < 8; ++i) {
    if (i >= u_stops) break;
    if (t <= u_stop_pos[i]) {
      float span = max(u_stop_pos[i] - u_stop_pos[i - 1], 1e-5);
      return mix(u_stop_color[i - 1], u_stop_color[i], (t - u_stop_pos[i - 1]) / span);
    }
  }
  return u_stop_color[u_stops - 1];
}
void main() {
  float clip = 1.0;
  if (u_clip_on != 0) clip = cover(sd_box(v_pos, u_clip, u_clip_radii));
  vec4 col;
  if (u_mode == 0) {
    float a = cover(sd_box(v_local, u_box, u_radii));
    if (u_inner_on != 0) a *= 1.0 - cover(sd_box(v_local, u_inner, u_inner_radii));
    col = (u_stops > 0 ? gradient(v_local) : u_color) * a;
  } else if (u_mode == 1) {
    float d = sd_box(v_local, u_box, u_radii);
    float a = u_sigma > 0.0 ? 0.5 * (1.0 - erf_approx(d / (u_sigma * 1.41421356))) : cover(d);
    a *= 1.0 - cover(sd_box(v_local, u_hole, u_hole_radii));
    col = u_color * a;
  } else {
    col = texture(u_tex, v_uv);
    if (u_gray != 0) {
      float l = dot(col.rgb, vec3(0.299, 0.587, 0.114));
      col = vec4(l, l, l, col.a);
    }
    col *= u_opacity;
    if (u_mask_on != 0) col *= cover(sd_box(v_local, u_box, u_radii));
  }
  o_color = col * clip;
}
)";

struct Premul {
  float r, g, b, a;
};
// The blend function and the shader expect colour already scaled by alpha: red 255 with alpha 51
// becomes r = 0.2, a = 0.2.
Premul premul(Hsla c) {
  Rgba x = c.to_rgba();
  float a = float(x.a) / 255.f;
  return {float(x.r) / 255.f * a, float(x.g) / 255.f * a, float(x.b) / 255.f * a, a};
}

QRectF devrect(const Bounds& b, float s) { return QRectF(b.left() * s, b.top() * s, b.size.width * s, b.size.height * s); }
// The order must match the fragment shader, where sd_box picks x, y, z or w by quadrant.
QVector4D radii4(const Corners& r, float s) {
  return QVector4D(r.top_left * s, r.top_right * s, r.bottom_right * s, r.bottom_left * s);
}

// The primitive moved by (dx, dy) logical pixels.
Primitive translated(const Primitive& p, float dx, float dy) {
  Primitive out = p;
  Point d{dx, dy};
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        // A path is moved through its own translate, so it is tested before the generic branch on
        // bounds; a type with neither comes back unchanged.
        if constexpr (std::is_same_v<T, PathPrim>) v.path.translate(dx, dy);
        else if constexpr (requires { v.bounds; }) v.bounds = v.bounds.offset(d);
      },
      out);
  return out;
}

}  // namespace

struct GlRenderer::Impl {
  // Not owned. It has to outlive the renderer, whose destructor makes the context current on it
  // once more.
  QSurface* surface = nullptr;
  // Declared ahead of the GL wrappers below: members are destroyed in reverse order, so the
  // wrappers go while the context still exists.
  std::unique_ptr<QOpenGLContext> ctx;
  QOpenGLExtraFunctions* f = nullptr;
  std::unique_ptr<QOpenGLShaderProgram> prog;
  std::unique_ptr<QOpenGLVertexArrayObject> vao;
  std::unique_ptr<QOpenGLBuffer> vbo;
  // The picture as last painted. It persists between draws, which is what lets a damage pass leave
  // the remaining pixels alone.
  std::unique_ptr<QOpenGLFramebufferObject> frame;
  // Owns the layer targets; entries in layers hold bare pointers to them.
  std::vector<std::unique_ptr<QOpenGLFramebufferObject>> layer_pool;
  bool lost = false;
  std::string description;

  // One cached texture. The GL name is a plain integer, so whoever removes an entry must delete
  // the name or hand it on, and keep texture_bytes in step.
  struct Tex {
    GLuint id = 0;
    QSize size;
    QRect rect;  // sprites: device rectangle drawn
    // Keeps the source object alive as long as the texture is cached; null where nothing needs
    // holding.
    std::shared_ptr<const void> pin;
    uint64_t used = 0;
    size_t bytes = 0;
  };
  std::unordered_map<uint64_t, Tex> textures;
  size_t texture_bytes = 0;
  uint64_t frame_no = 0;
  QPainterRenderer sprites;

  // Per frame.
  QSize px;
  // Device rectangle this pass may change, already cut to the target by draw. Scissoring, skipping
  // of primitives and reuse of blurs are decided against it.
  QRect region;
  float scale = 1;
  // scissor is the whole-pixel bound, cut by the enclosing clips; rect and radii keep the exact
  // shape for the shader's soft edge.
  struct Clip {
    QRect scissor;
    QRectF rect;
    QVector4D radii;
  };
  std::vector<Clip> clips;
  struct Layer {
    QOpenGLFramebufferObject* fbo;
    float opacity;
    // Device area gathered by quad, so that closing the layer composites this part and not the
    // whole target.
    QRect touched;
  };
  std::vector<Layer> layers;

  // Builds the state in order of dependence: context, functions, program, vertex array, buffer. A
  // failure returns at once with partial state; create then discards the Impl, and ensure_context
  // drops the context.
  bool setup(std::string* why) {
    ctx = std::make_unique<QOpenGLContext>();
    // Context and surface need compatible formats, so the surface's own format is the base.
    QSurfaceFormat fmt = surface->format();
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    ctx->setFormat(fmt);
    if (!ctx->create()) return fail(why, "no OpenGL context can be made on this platform");
    // The platform may grant something other than what was asked for, so the result is checked.
    // OpenGL ES is refused because the shaders are written in desktop GLSL.
    if (ctx->format().version() < qMakePair(3, 3) || ctx->isOpenGLES())
      return fail(why, "the OpenGL context is older than 3.3");
    if (!ctx->makeCurrent(surface)) return fail(why, "the OpenGL context cannot be made current");
    f = ctx->extraFunctions();
    prog = std::make_unique<QOpenGLShaderProgram>();
    if (!prog->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex) ||
        !prog->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment) || !prog->link())
      return fail(why, "the shaders do not compile: " + prog->log().toStdString());
    vao = std::make_unique<QOpenGLVertexArrayObject>();
    vao->create();
    // Must be bound before the attribute calls: the vertex array records them together with the
    // buffer, and paint later binds just the array. The core profile does not draw without one.
    vao->bind();
    vbo = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    vbo->create();
    vbo->bind();
    // Corners in triangle-strip order: top-left, top-right, bottom-left, bottom-right.
    const float unit[] = {0, 0, 1, 0, 0, 1, 1, 1};
    vbo->allocate(unit, sizeof unit);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    auto text = [&](GLenum name) {
      // glGetString can return null, which std::string must not be built from.
      const auto* t = reinterpret_cast<const char*>(f->glGetString(name));
      return std::string(t ? t : "");
    };
    description = text(GL_RENDERER);
    note_gl_strings({description, text(GL_VENDOR)});
    description += " | ";
    description += text(GL_VERSION);
    return true;
  }
  bool fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  }

  // Order matters: names held as plain integers are deleted while the context is current, the
  // wrappers go next and the context last.
  void drop_gl_objects() {
    // A lost context took its objects with it; a live one deletes them first.
    if (ctx && ctx->isValid() && ctx->makeCurrent(surface)) {
      for (auto& [k, t] : textures) f->glDeleteTextures(1, &t.id);
      for (auto& [k, b] : blurs) f->glDeleteTextures(1, &b.tex);
    }
    textures.clear();
    blurs.clear();
    texture_bytes = 0;
    layer_pool.clear();
    frame.reset();
    vbo.reset();
    vao.reset();
    prog.reset();
    ctx.reset();
  }

  // Returns true with the context current. One that is marked lost, invalid or refuses to become
  // current is dropped with its objects and set up anew, after which frame is null and the caches
  // are empty. After a failure ctx stays null, so the next call tries again.
  bool ensure_context() {
    if (!lost && ctx && ctx->isValid() && ctx->makeCurrent(surface)) return true;
    drop_gl_objects();
    lost = false;
    std::string why;
    if (setup(&why)) return true;
    ctx.reset();
    return false;
  }

  // ---- drawing ----
  void use_target(QOpenGLFramebufferObject* fbo) {
    fbo->bind();
    f->glViewport(0, 0, px.width(), px.height());
  }
  QOpenGLFramebufferObject* current_target() { return layers.empty() ? frame.get() : layers.back().fbo; }

  void scissor(QRect s) {
    if (s.isEmpty()) s = QRect(0, 0, 0, 0);
    // GL counts rows from the bottom: on a target 100 px high, y = 10 with height 20 becomes 100 -
    // 10 - 20 = 70.
    f->glScissor(s.x(), px.height() - s.y() - s.height(), std::max(0, s.width()), std::max(0, s.height()));
  }
  // The damage rectangle being repainted cut to the open clips.
  void apply_clip() {
    // Uniforms go to the bound program, so paint binds it before the first call. This has to run
    // again whenever the clip stack, the layer or the region changes.
    prog->setUniformValue("u_viewport", QVector2D(float(px.width()), float(px.height())));
    f->glEnable(GL_SCISSOR_TEST);
    if (clips.empty()) {
      scissor(region);
      prog->setUniformValue("u_clip_on", 0);
      return;
    }
    const Clip& c = clips.back();
    scissor(c.scissor.intersected(region));
    prog->setUniformValue("u_clip_on", 1);
    prog->setUniformValue("u_clip", QVector4D(float(c.rect.x()), float(c.rect.y()), float(c.rect.width()), float(c.rect.height())));
    prog->setUniformValue("u_clip_radii", c.radii);
  }

  void quad(const QRectF& r, float rotation = 0, QVector4D uv = {0, 0, 1, 1}) {
    prog->setUniformValue("u_rect", QVector4D(float(r.x()), float(r.y()), float(r.width()), float(r.height())));
    prog->setUniformValue("u_rotation", rotation);
    prog->setUniformValue("u_uv", uv);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Recorded for the layer's composite: rounded outward to whole pixels, plus a margin of two.
    if (!layers.empty()) layers.back().touched |= r.toAlignedRect().adjusted(-2, -2, 2, 2);
  }

  // Draws a filled box, or a ring when inner is given; inner_r must then be given too, as it is
  // dereferenced. color counts when there is no fill.
  void draw_box(const Bounds& b, const Corners& radii, const Fill* fill, Hsla color, const Bounds* inner,
                const Corners* inner_r) {
    // Coverage reaches half a pixel past the edge, so the quad is one pixel larger on each side,
    // and shapes are passed relative to the quad. A box at 10, 10 of 40 x 20 makes a quad at 9, 9
    // of 42 x 22, with u_box 1, 1, 40, 20.
    QRectF r = devrect(b, scale).adjusted(-1, -1, 1, 1);
    prog->setUniformValue("u_mode", 0);
    QRectF box = devrect(b, scale).translated(-r.topLeft());
    prog->setUniformValue("u_box", QVector4D(float(box.x()), float(box.y()), float(box.width()), float(box.height())));
    prog->setUniformValue("u_radii", radii4(radii.clamped(b.size), scale));
    prog->setUniformValue("u_inner_on", inner ? 1 : 0);
    if (inner) {
      QRectF in = devrect(*inner, scale).translated(-r.topLeft());
      prog->setUniformValue("u_inner", QVector4D(float(in.x()), float(in.y()), float(in.width()), float(in.height())));
      prog->setUniformValue("u_inner_radii", radii4(inner_r->clamped(inner->size), scale));
    }
    int stops = 0;
    if (fill && fill->gradient && !fill->gradient->stops.empty()) {
      const LinearGradient& g = *fill->gradient;
      // The shader's arrays hold eight stops; later ones are dropped.
      stops = int(std::min<size_t>(8, g.stops.size()));
      QVector4D cols[8];
      GLfloat pos[8];
      for (int i = 0; i < stops; ++i) {
        Premul p = premul(g.stops[size_t(i)].color);
        cols[i] = QVector4D(p.r, p.g, p.b, p.a);
        pos[i] = std::clamp(g.stops[size_t(i)].position, 0.f, 1.f);
      }
      prog->setUniformValueArray("u_stop_color", cols, stops);
      prog->setUniformValueArray("u_stop_pos", pos, stops, 1);
      // Angle 0 points up and 90 to the right. The length is the box's extent along that
      // direction: a 100 x 50 box at 90 degrees and scale 1 has length 100, so t runs from 0 at
      // the left edge through 0.5 at the centre to 1 at the right.
      double a = g.angle_deg * M_PI / 180.0;
      double dx = std::sin(a), dy = -std::cos(a);
      double len = (std::abs(b.size.width * dx) + std::abs(b.size.height * dy)) * scale;
      prog->setUniformValue("u_grad", QVector3D(float(dx), float(dy), float(len)));
    }
    prog->setUniformValue("u_stops", stops);
    Premul p = premul(fill && !stops ? fill->color : color);
    prog->setUniformValue("u_color", QVector4D(p.r, p.g, p.b, p.a));
    quad(r);
  }

  // The fill goes first and the border ring on top, so a translucent border blends over the fill.
  void draw_quad(const QuadPrim& q) {
    if (q.fill) draw_box(q.bounds, q.radii, &*q.fill, q.fill->color, nullptr, nullptr);
    const Edges<float>& bw = q.border;
    if (bw.top <= 0 && bw.right <= 0 && bw.bottom <= 0 && bw.left <= 0) return;
    Bounds inner{{q.bounds.left() + bw.left, q.bounds.top() + bw.top},
                 {std::max(0.f, q.bounds.size.width - bw.left - bw.right),
                  std::max(0.f, q.bounds.size.height - bw.top - bw.bottom)}};
    const Corners& r = q.radii;
    // An inner corner loses the thicker of its two adjoining borders: radius 8 with top 2 and left
    // 3 leaves 5, and a border of 8 or more leaves a square corner.
    Corners ir{std::max(0.f, r.top_left - std::max(bw.top, bw.left)), std::max(0.f, r.top_right - std::max(bw.top, bw.right)),
               std::max(0.f, r.bottom_right - std::max(bw.bottom, bw.right)),
               std::max(0.f, r.bottom_left - std::max(bw.bottom, bw.left))};
    draw_box(q.bounds, q.radii, nullptr, q.border_color, &inner, &ir);
  }

  void draw_shadow(const ShadowPrim& s) {
    const BoxShadow& sh = s.shadow;
    if (sh.color.is_transparent()) return;
    // Spread widens the shape on all sides, then the offset moves it: a box 100 wide with spread 4
    // casts a shape 108 wide that starts 4 further left. A strongly negative spread stops at size
    // 0.
    Bounds shape{{s.bounds.left() - sh.spread + sh.offset.x, s.bounds.top() - sh.spread + sh.offset.y},
                 {std::max(0.f, s.bounds.size.width + 2 * sh.spread), std::max(0.f, s.bounds.size.height + 2 * sh.spread)}};
    Corners rr{s.radii.top_left + sh.spread, s.radii.top_right + sh.spread, s.radii.bottom_right + sh.spread,
               s.radii.bottom_left + sh.spread};
    if (sh.spread < 0) rr = s.radii.shrunk(-sh.spread);
    // Blur is twice the sigma, so at this distance the shadow has faded to about 2% or less and
    // the quad can end.
    float reach = sh.blur + 2;
    QRectF r = devrect(shape, scale).adjusted(-reach * scale, -reach * scale, reach * scale, reach * scale);
    QRectF box = devrect(shape, scale).translated(-r.topLeft());
    QRectF hole = devrect(s.bounds, scale).translated(-r.topLeft());
    prog->setUniformValue("u_mode", 1);
    prog->setUniformValue("u_box", QVector4D(float(box.x()), float(box.y()), float(box.width()), float(box.height())));
    prog->setUniformValue("u_radii", radii4(rr.clamped(shape.size), scale));
    prog->setUniformValue("u_hole", QVector4D(float(hole.x()), float(hole.y()), float(hole.width()), float(hole.height())));
    prog->setUniformValue("u_hole_radii", radii4(s.radii.clamped(s.bounds.size), scale));
    prog->setUniformValue("u_sigma", sh.blur / 2 * scale);
    Premul p = premul(sh.color);
    prog->setUniformValue("u_color", QVector4D(p.r, p.g, p.b, p.a));
    quad(r);
  }

  // Stores the record under key and returns a copy. An older entry with that key has to be
  // forgotten first, or its GL name and byte count would stay behind.
  Tex upload(const QImage& src, uint64_t key, std::shared_ptr<const void> pin, QRect rect, bool mipmap) {
    // This format lies in memory as R, G, B, A on any machine, which is what GL_RGBA with
    // GL_UNSIGNED_BYTE reads.
    QImage img = src.format() == QImage::Format_RGBA8888_Premultiplied
                     ? src
                     : src.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Tex t;
    f->glGenTextures(1, &t.id);
    f->glBindTexture(GL_TEXTURE_2D, t.id);
    // The stride is passed in pixels, in case rows are longer than the width. It is context-wide
    // state, so it goes back to 0 for later uploads.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(img.bytesPerLine() / 4));
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sprites are drawn one texel to a pixel, where nearest keeps them sharp; images get scaled
    // and need linear filtering. draw_backdrop stretches its texture and sets linear filters
    // itself.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmap ? GL_LINEAR : GL_NEAREST);
    if (mipmap) {
      f->glGenerateMipmap(GL_TEXTURE_2D);
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    t.size = img.size();
    t.rect = rect;
    t.pin = std::move(pin);
    t.used = frame_no;
    // A full mipmap chain adds about a third: 300 x 100 is 120000 bytes plain and counts as 160000
    // with mipmaps.
    t.bytes = size_t(img.width()) * size_t(img.height()) * 4 * (mipmap ? 4 : 3) / 3;
    texture_bytes += t.bytes;
    return textures[key] = std::move(t);
  }

  // mask is in logical pixels and is moved into the quad's local space, so it turns with a rotated
  // picture. mask_r must come with it.
  void draw_texture(GLuint id, const QRectF& r, float opacity, bool gray, const Bounds* mask, const Corners* mask_r,
                    float rotation, QVector4D uv) {
    prog->setUniformValue("u_mode", 2);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, id);
    prog->setUniformValue("u_tex", 0);
    prog->setUniformValue("u_opacity", opacity);
    prog->setUniformValue("u_gray", gray ? 1 : 0);
    prog->setUniformValue("u_mask_on", mask ? 1 : 0);
    if (mask) {
      QRectF box = devrect(*mask, scale).translated(-r.topLeft());
      prog->setUniformValue("u_box", QVector4D(float(box.x()), float(box.y()), float(box.width()), float(box.height())));
      prog->setUniformValue("u_radii", radii4(mask_r->clamped(mask->size), scale));
    }
    quad(r, rotation, uv);
  }

  // Primitives without a shader path: the raster renderer draws them once into a sprite.
  void draw_sprite(const Primitive& prim, std::shared_ptr<const void> pin) {
    Scene one;
    one.push(prim);
    std::vector<DamageKey> k = damage_keys(one, scale, px);
    QRect rect = k[0].rect;
    if (rect.isEmpty()) return;
    // Scale enters the key in steps of 1/64 (1.5 gives 96), so the same primitive rasterised at 1
    // and at 1.5 gets two keys.
    uint64_t key = k[0].hash ^ (uint64_t(std::lround(scale * 64)) * 0x9e3779b97f4a7c15ULL) ^ 0x5bd1e995;
    auto it = textures.find(key);
    // A hash may match while the rectangle differs, so the place is compared too. The old texture
    // goes before upload reuses its key.
    if (it == textures.end() || it->second.rect != rect) {
      if (it != textures.end()) forget(it);
      Scene moved;
      // Shifts the primitive so that its rectangle starts at the image's corner: rect.x() = 30 at
      // scale 2 is a move of -15 logical pixels.
      moved.push(translated(prim, -float(rect.x()) / scale, -float(rect.y()) / scale));
      QImage img(rect.size(), QImage::Format_ARGB32_Premultiplied);
      sprites.draw(moved, img, scale, Hsla{0, 0, 0, 0});
      upload(img, key, std::move(pin), rect, false);
      // The insertion may rehash the map and invalidate iterators, so the entry is looked up
      // afresh.
      it = textures.find(key);
    }
    it->second.used = frame_no;
    draw_texture(it->second.id, QRectF(rect), 1, false, nullptr, nullptr, 0, {0, 0, 1, 1});
  }

  void draw_image(const ImagePrim& i) {
    if (!i.image || i.image->isNull()) return;
    // cacheKey changes when the image is altered, so new contents get a new texture; the old one
    // ages out through evict.
    uint64_t key = uint64_t(i.image->cacheKey()) * 0x100000001b3ULL ^ 0x1f2e3d4c;
    auto it = textures.find(key);
    if (it == textures.end()) {
      upload(*i.image, key, i.image, {}, true);
      it = textures.find(key);
    }
    it->second.used = frame_no;
    QSizeF ts(it->second.size);
    // source is in image pixels: x 50 to 150 of a picture 200 wide gives u from 0.25 to 0.75.
    QVector4D uv(float(i.source.left() / ts.width()), float(i.source.top() / ts.height()),
                 float(i.source.right() / ts.width()), float(i.source.bottom() / ts.height()));
    QRectF r = devrect(i.bounds, scale);
    // A picture already at its device size lands on whole pixels, as the raster engine puts it.
    if (i.rotation_deg == 0 && i.source == QRectF(QPointF(0, 0), ts) && std::abs(r.width() - ts.width()) < 1 &&
        std::abs(r.height() - ts.height()) < 1)
      r = QRectF(std::round(r.x()), std::round(r.y()), ts.width(), ts.height());
    draw_texture(it->second.id, r, i.opacity, i.grayscale, i.radii.is_zero() ? nullptr : &i.bounds, &i.radii,
                 float(i.rotation_deg * M_PI / 180.0), uv);
  }

  // Blurred copies by damage key (see renderer.hpp: a pass that does not hold the whole source
  // draws the copy).
  struct KeptBlur {
    GLuint tex = 0;
    QRect src;
  };
  // These textures lie outside the cache, so evict and its budget do not touch them; keep_blurs
  // frees them once their key is gone.
  std::unordered_map<uint64_t, KeptBlur> blurs;

  // Runs after the frame's passes. Copies whose key still occurs in the scene move to live, so
  // whatever remains in blurs is stale and gets deleted.
  void keep_blurs(const std::vector<DamageKey>& keys) {
    std::unordered_map<uint64_t, uint64_t> seen;
    std::unordered_map<uint64_t, KeptBlur> live;
    for (const DamageKey& k : keys) {
      if (k.source.isEmpty()) continue;
      // Equal hashes are told apart by a running number, with the formula paint uses: the first
      // keeps its hash, the second gets the hash plus the constant. The two places must change
      // together.
      uint64_t id = k.hash + 0x9e3779b97f4a7c15ULL * seen[k.hash]++;
      auto it = blurs.find(id);
      if (it != blurs.end()) live[id] = it->second, blurs.erase(it);
    }
    for (auto& [k, b] : blurs) f->glDeleteTextures(1, &b.tex);
    blurs = std::move(live);
  }

  // Reads back the pixels painted under the box, blurs them on the CPU and draws the result
  // through the rounded mask. It relies on paint order: what lies beneath has to be in the current
  // target by now.
  void draw_backdrop(const BackdropBlurPrim& b, uint64_t key) {
    QRectF dev = devrect(b.bounds, scale);
    int pad = int(std::ceil(b.radius * scale));
    QRect src = dev.toAlignedRect().adjusted(-pad, -pad, pad, pad).intersected(QRect(QPoint(0, 0), px));
    if (src.isEmpty()) return;
    // Pixels outside region come from earlier painting and may already hold what was drawn over
    // the blur. So a pass that does not cover the whole source prefers the kept copy; lacking one,
    // it blurs what is there but does not keep the result.
    bool fresh = region.contains(src);
    auto kept = key ? blurs.find(key) : blurs.end();
    if (!fresh && kept != blurs.end() && kept->second.src == src) {
      draw_texture(kept->second.tex, QRectF(src), 1, false, &b.bounds, &b.radii, 0, {0, 0, 1, 1});
      return;
    }
    QImage piece(src.size(), QImage::Format_RGBA8888_Premultiplied);
    f->glReadPixels(src.x(), px.height() - src.y() - src.height(), src.width(), src.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    piece.bits());
    // glReadPixels delivers the bottom row first, while QImage starts at the top.
    piece = piece.mirrored().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    float r = b.radius * scale;
    // Wide blurs work on a smaller copy with a radius reduced to match: r = 20 gives 5, capped to
    // 4, and a blur of 5; r = 9 gives 2; up to 8 nothing is scaled.
    int down = r > 8 ? std::min(4, int(r / 4)) : 1;
    if (down > 1)
      piece = piece.scaled(std::max(1, piece.width() / down), std::max(1, piece.height() / down), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    blur_image(piece, r / float(down), true);
    // Key 0 is a temporary place; the entry leaves the map again before the function ends.
    GLuint id = upload(piece, 0, nullptr, {}, false).id;
    f->glBindTexture(GL_TEXTURE_2D, id);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    draw_texture(id, QRectF(src), 1, false, &b.bounds, &b.radii, 0, {0, 0, 1, 1});
    auto up = textures.find(0);
    if (fresh && key) {
      // The texture becomes the kept copy.
      if (kept != blurs.end()) f->glDeleteTextures(1, &kept->second.tex);
      blurs[key] = {id, src};
      // The entry is removed by hand because forget would delete the texture that blurs now owns.
      texture_bytes -= up->second.bytes;
      textures.erase(up);
    } else {
      forget(up);
    }
  }

  void forget(std::unordered_map<uint64_t, Tex>::iterator it) {
    if (it == textures.end()) return;
    f->glDeleteTextures(1, &it->second.id);
    texture_bytes -= it->second.bytes;
    textures.erase(it);
  }

  // Textures idle for more than three frames go first: one last used in frame 10 survives frame 13
  // and is freed in 14. If the rest exceeds 256 MiB, the least recently used follow until it fits,
  // stopping at those used in the current frame.
  void evict() {
    constexpr size_t kBudget = size_t(256) << 20;
    std::vector<std::pair<uint64_t, uint64_t>> by_age;
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.used + 3 < frame_no) {
        // Advances before erasing, since erasing invalidates that one iterator.
        auto dead = it++;
        forget(dead);
      } else {
        by_age.push_back({it->second.used, it->first});
        ++it;
      }
    }
    if (texture_bytes <= kBudget) return;
    std::sort(by_age.begin(), by_age.end());
    for (auto& [used, key] : by_age) {
      if (texture_bytes <= kBudget || used == frame_no) break;
      forget(textures.find(key));
    }
  }

  // Reuses a target that no open layer holds. Growing the pool moves the unique_ptrs, not the
  // framebuffers, so pointers in layers stay valid. The contents are old, and the caller has to
  // clear them.
  QOpenGLFramebufferObject* take_layer() {
    for (auto& l : layer_pool) {
      bool busy = false;
      for (const Layer& u : layers) busy |= u.fbo == l.get();
      if (!busy && l->size() == px) return l.get();
    }
    layer_pool.push_back(std::make_unique<QOpenGLFramebufferObject>(px));
    return layer_pool.back().get();
  }

  void push_clip(const ClipPush& c) {
    QRectF r = devrect(c.bounds, scale);
    // The aligned rectangle rounds outward, x 10.4 to 20.6 becoming 10 to 21, so the scissor
    // leaves partly covered edge pixels to the shader.
    Clip next{r.toAlignedRect(), r, radii4(c.radii.clamped(c.bounds.size), scale)};
    if (!clips.empty()) next.scissor = next.scissor.intersected(clips.back().scissor);
    next.scissor = next.scissor.intersected(QRect(QPoint(0, 0), px));
    if (next.scissor.isEmpty()) next.scissor = QRect(0, 0, 0, 0);
    clips.push_back(next);
    apply_clip();
  }

  // One pass over the scene repainting `region`; primitives whose reach misses it are skipped.
  void paint(const Scene& scene, Hsla background, const std::vector<DamageKey>& keys) {
    clips.clear();
    layers.clear();
    use_target(frame.get());
    f->glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor, so the frame outside region survives.
    scissor(region);
    Premul bg = premul(background);
    f->glClearColor(bg.r, bg.g, bg.b, bg.a);
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glEnable(GL_BLEND);
    // Source-over for premultiplied colour: the source is added as it is, and the target is
    // weighted by what the source leaves uncovered.
    f->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    prog->bind();
    vao->bind();
    apply_clip();
    const auto& prims = scene.primitives();
    std::unordered_map<uint64_t, uint64_t> blur_seen;
    for (size_t ix = 0; ix < prims.size(); ++ix) {
      const Primitive& prim = prims[ix];
      static_assert(std::is_same_v<std::variant_alternative_t<5, Primitive>, BackdropBlurPrim>);
      // The assertion pins the variant order this test relies on. Markers are not skipped even
      // when nothing near them is repainted, or pushes and pops would lose their pairing.
      bool drawn = prim.index() <= 5;  // not a clip or layer marker
      if (drawn && ix < keys.size() && !keys[ix].rect.intersects(region)) continue;
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QuadPrim>) {
              if (v.dashed) draw_sprite(prim, nullptr);
              else draw_quad(v);
            } else if constexpr (std::is_same_v<T, ShadowPrim>) {
              if (v.shadow.inset) draw_sprite(prim, nullptr);
              else draw_shadow(v);
            } else if constexpr (std::is_same_v<T, TextPrim>) {
              if (v.text) draw_sprite(prim, v.text);
            } else if constexpr (std::is_same_v<T, PathPrim>) {
              draw_sprite(prim, nullptr);
            } else if constexpr (std::is_same_v<T, ImagePrim>) {
              draw_image(v);
            } else if constexpr (std::is_same_v<T, BackdropBlurPrim>) {
              uint64_t key = 0;
              if (ix < keys.size()) {
                uint64_t h = keys[ix].hash;
                key = h + 0x9e3779b97f4a7c15ULL * blur_seen[h]++;
              }
              draw_backdrop(v, key);
            } else if constexpr (std::is_same_v<T, ClipPush>) {
              push_clip(v);
            } else if constexpr (std::is_same_v<T, ClipPop>) {
              if (!clips.empty()) clips.pop_back();
              apply_clip();
            } else if constexpr (std::is_same_v<T, OpacityPush>) {
              // What follows is drawn into a target of its own and blended as one picture, so
              // overlapping parts do not show through one another.
              QOpenGLFramebufferObject* fbo = take_layer();
              layers.push_back({fbo, v.opacity, {}});
              use_target(fbo);
              // A pooled target holds old pixels. Clearing them within region is enough, because
              // the composite is cut to region as well.
              scissor(region);
              f->glClearColor(0, 0, 0, 0);
              f->glClear(GL_COLOR_BUFFER_BIT);
              apply_clip();
            } else if constexpr (std::is_same_v<T, OpacityPop>) {
              // Leaves the visitor, not paint: a pop without a push is ignored.
              if (layers.empty()) return;
              Layer l = layers.back();
              layers.pop_back();
              use_target(current_target());
              // The layer's pixels were clipped when drawn; composite them unclipped.
              std::vector<Clip> saved = std::move(clips);
              clips.clear();
              apply_clip();
              QRect t = l.touched.intersected(QRect(QPoint(0, 0), px));
              if (!t.isEmpty()) {
                float W = float(px.width()), H = float(px.height());
                // Framebuffer textures have v = 0 at the bottom, unlike uploaded images: with H =
                // 200, a rectangle from y 50 to 150 takes v from 0.75 to 0.25.
                QVector4D uv(float(t.left()) / W, 1 - float(t.top()) / H, float(t.left() + t.width()) / W,
                             1 - float(t.top() + t.height()) / H);
                draw_texture(l.fbo->texture(), QRectF(t), l.opacity, false, nullptr, nullptr, 0, uv);
              }
              clips = std::move(saved);
              apply_clip();
            }
          },
          prim);
    }
    // A scene that leaves layers open still shows them.
    while (!layers.empty()) {
      Layer l = layers.back();
      layers.pop_back();
      use_target(current_target());
      clips.clear();
      apply_clip();
      float W = float(px.width()), H = float(px.height());
      QRect t = l.touched.intersected(QRect(QPoint(0, 0), px));
      if (!t.isEmpty())
        draw_texture(l.fbo->texture(), QRectF(t), l.opacity, false, nullptr, nullptr, 0,
                     {float(t.left()) / W, 1 - float(t.top()) / H, float(t.left() + t.width()) / W, 1 - float(t.top() + t.height()) / H});
    }
    // Left on, the scissor test would also cut the blit in present.
    f->glDisable(GL_SCISSOR_TEST);
    vao->release();
    prog->release();
    frame->release();
  }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Deleting GL names and wrappers needs the context current; the context itself is destroyed
// afterwards along with impl_.
GlRenderer::~GlRenderer() {
  if (impl_->ctx && impl_->ctx->makeCurrent(impl_->surface)) {
    for (auto& [k, t] : impl_->textures) impl_->f->glDeleteTextures(1, &t.id);
    for (auto& [k, b] : impl_->blurs) impl_->f->glDeleteTextures(1, &b.tex);
    impl_->textures.clear();
    impl_->layer_pool.clear();
    impl_->frame.reset();
    impl_->vbo.reset();
    impl_->vao.reset();
    impl_->prog.reset();
    impl_->ctx->doneCurrent();
  }
}

std::unique_ptr<GlRenderer> GlRenderer::create(QSurface* surface, std::string* why) {
  auto impl = std::make_unique<Impl>();
  impl->surface = surface;
  if (!surface) {
    if (why) *why = "no surface";
    return nullptr;
  }
  if (!impl->setup(why)) return nullptr;
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

// Returns true when the whole target was repainted. False means that damage alone was handled or
// that no context could be had; in the latter case ok() is false too.
bool GlRenderer::draw(const Scene& scene, QSize px, float scale, Hsla background, const std::vector<QRect>& damage,
                      const std::vector<DamageKey>& keys) {
  Impl& m = *impl_;
  // Taken before ensure_context, which clears lost. A context found dead in that call leaves frame
  // null, which forces a full repaint as well.
  bool had = m.ctx != nullptr && !m.lost;
  if (!m.ensure_context()) return false;
  ++m.frame_no;
  bool full = !had || !m.frame || m.frame->size() != px || m.scale != scale;
  m.px = px;
  m.scale = scale;
  if (!m.frame || m.frame->size() != px) {
    m.frame = std::make_unique<QOpenGLFramebufferObject>(px);
    m.layer_pool.clear();
  }
  std::vector<DamageKey> own;
  const std::vector<DamageKey>* k = &keys;
  // Keys belong to primitives by index, so a list of another length is replaced. own is declared
  // outside the branch because k points to it.
  if (keys.size() != scene.size()) k = &(own = damage_keys(scene, scale, px));
  if (full) {
    m.region = QRect(QPoint(0, 0), px);
    m.paint(scene, background, *k);
  } else {
    for (const QRect& r : damage) {
      m.region = r.intersected(QRect(QPoint(0, 0), px));
      if (!m.region.isEmpty()) m.paint(scene, background, *k);
    }
  }
  // Both clean-ups follow the passes: by now the textures they used carry the current frame
  // number, which protects them in evict.
  m.keep_blurs(*k);
  m.evict();
  return full;
}

void GlRenderer::present() {
  Impl& m = *impl_;
  if (!m.frame || !m.ensure_context()) return;
  // The frame is copied whole, since the back buffer's contents cannot be relied on after a swap.
  QOpenGLFramebufferObject::blitFramebuffer(nullptr, QRect(QPoint(0, 0), m.px), m.frame.get(), QRect(QPoint(0, 0), m.px));
  m.ctx->swapBuffers(m.surface);
}

QImage GlRenderer::read_frame() {
  Impl& m = *impl_;
  if (!m.frame || !m.ensure_context()) return {};
  return m.frame->toImage(true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A context marked lost still counts as usable, as the next draw rebuilds it. A null ctx with lost
// unset means that setting one up failed.
bool GlRenderer::ok() const { return impl_->ctx != nullptr || impl_->lost; }
std::string GlRenderer::description() const { return impl_->description; }

GlStrings last_gl_strings() {
  std::lock_guard lock(gl_strings_mutex());
  return gl_strings();
}
size_t GlRenderer::cached_textures() const { return impl_->textures.size(); }
void GlRenderer::simulate_context_loss() { impl_->lost = true; }

// A case-sensitive search anywhere in the string, so a name with a version behind it still
// matches; an empty string gives false.
bool is_software_gl(std::string_view renderer) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "lavapipe"})
    if (renderer.find(soft) != std::string_view::npos) return true;
  return false;
}

namespace {

// DRM drivers with render nodes and no GPU behind them: vgem shares buffers, vkms is a
// virtual display.
bool software_drm_driver(std::string_view d) { return d == "vgem" || d == "vkms"; }

// Unset, empty, 0, false, no and off mean off; any other text means on.
bool env_on(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return false;
  std::string_view s = v;
  return s != "0" && s != "false" && s != "no" && s != "off";
}

}  // namespace

// dev and sys_drm are directory roots, such as /dev and /sys/class/drm. If dev has no dri
// directory, ec is set, the loop does not start and the driver list stays empty.
GpuNodes read_gpu_nodes(const std::string& dev, const std::string& sys_drm) {
  namespace fs = std::filesystem;
  GpuNodes n;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(dev) / "dri", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    std::error_code lec;
    // The last component of the link's target names the driver: a path ending in drivers/amdgpu
    // gives amdgpu. An unreadable link is stored as an empty string, which gpu_may_render counts
    // as hardware.
    fs::path driver = fs::read_symlink(fs::path(sys_drm) / name / "device" / "driver", lec);
    n.render_drivers.push_back(lec ? std::string() : driver.filename().string());
  }
  // Directory order is unspecified; sorting keeps the list, and the text built from it, stable.
  std::sort(n.render_drivers.begin(), n.render_drivers.end());
  n.nvidia = fs::exists(fs::path(dev) / "nvidia0", ec);
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  std::string_view g = gallium ? gallium : "";
  n.software_forced = env_on("LIBGL_ALWAYS_SOFTWARE") || g == "llvmpipe" || g == "softpipe" || g == "swr";
  return n;
}

// Forced software wins over any hardware present. No nodes at all gives false, as does vgem alone;
// vgem beside i915 gives true.
bool gpu_may_render(const GpuNodes& n) {
  if (n.software_forced) return false;
  if (n.nvidia) return true;
  return std::any_of(n.render_drivers.begin(), n.render_drivers.end(),
                     [](const std::string& d) { return !software_drm_driver(d); });
}

// For nodes that gpu_may_render has turned down: the last branch takes the listed drivers to be
// software ones. vgem and vkms give "only software render nodes (vgem, vkms)".
std::string no_gpu_reason(const GpuNodes& n) {
  if (n.software_forced) return "software OpenGL is forced by the environment";
  if (n.render_drivers.empty()) return "no GPU render node";
  std::string r = "only software render nodes (";
  for (size_t i = 0; i < n.render_drivers.size(); ++i) r += (i ? ", " : "") + n.render_drivers[i];
  return r + ")";
}

}  // namespace gui
