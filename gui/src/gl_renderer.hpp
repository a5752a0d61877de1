// GlRenderer: draws a Scene through OpenGL 3.3 (Qt's OpenGL classes) into a kept frame
// buffer, which present() copies to the window's surface.
//
// Decisions:
// - One unit quad and one shader program; each primitive is one draw whose fragment stage
//   works out coverage from signed distances: rounded rectangles with per-corner radii (fills,
//   solid or gradient up to 8 stops, and per-side border rings), outer shadows as a Gaussian of
//   the box's distance (erf approximation), images with rounded masks, grey scale and rotation.
// - Clips: the intersection of every open clip is a scissor rectangle (aligned outwards); the
//   innermost clip is also applied as a distance in the shader, so rounded and fractional
//   edges are antialiased as the raster renderer's are.
// - What has no shader path here (text, paths, dashed borders, inset shadows) is drawn once by
//   the raster renderer into a sprite the size of its reach and kept as a texture; sprites and
//   image textures live in one cache keyed by content (text and images by address, the cache
//   entry holding the object so the address is not reused) and dropped when unused for a few
//   frames or over the byte budget, oldest first.
// - Opacity layers draw into an offscreen target of the frame's size and are composited once.
// - Backdrop blur reads the pixels drawn so far under its reach back and blurs them as the
//   raster renderer does, so both paths show the same picture.
// - A context that is lost (makeCurrent fails or the context reports itself invalid) is made
//   again on the next draw, which repaints everything.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/damage.hpp"
#include "gui/src/scene.hpp"

class QSurface;

namespace gui {

// Whether a GL_RENDERER string names a CPU emulation of OpenGL rather than a GPU.
bool is_software_gl(std::string_view renderer);

// What the machine offers OpenGL, read from device nodes and the environment without loading
// any OpenGL library: a context on a machine with no GPU loads Mesa's CPU rasteriser and its
// compiler (tens of MiB) only to be refused by is_software_gl.
struct GpuNodes {
  // The kernel driver of each DRM render node (renderD*), empty where it cannot be read.
  std::vector<std::string> render_drivers;
  // The vendor's NVIDIA driver renders through /dev/nvidia0, with no render node when its DRM
  // part is off.
  bool nvidia = false;
  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a CPU rasteriser.
  bool software_forced = false;
};
GpuNodes read_gpu_nodes(const std::string& dev = "/dev", const std::string& sys_drm = "/sys/class/drm");
// Whether a GPU may draw an OpenGL context here; false makes trying one pointless. A render node
// whose driver cannot be read counts as a GPU, so the context decides there as before.
bool gpu_may_render(const GpuNodes& n);
// Why gpu_may_render is false, for the renderer note.
std::string no_gpu_reason(const GpuNodes& n);

// The renderer and vendor strings of the OpenGL context a GlRenderer last made in this process
// (empty before any): the GPU that draws while a window's renderer is "gl".
struct GlStrings {
  std::string renderer, vendor;
};
GlStrings last_gl_strings();

class GlRenderer {
 public:
  // A renderer for `surface` (a window's, made with QSurface::OpenGLSurface, or an offscreen
  // one); null with the reason when no OpenGL 3.3 context can be made.
  static std::unique_ptr<GlRenderer> create(QSurface* surface, std::string* why);
  ~GlRenderer();

  // Repaints `damage` (device rectangles; `keys` are the scene's, see damage.hpp) of the kept
  // frame of `px` device pixels, or all of it after a resize, a rescale or a new context.
  // True when it repainted all. Throws nothing; a context that cannot be made again leaves
  // `ok()` false and the caller falls back to raster.
  bool draw(const Scene& scene, QSize px, float scale, Hsla background, const std::vector<QRect>& damage,
            const std::vector<DamageKey>& keys);
  bool ok() const;
  // Copies the last frame to the surface and swaps buffers (window surfaces only).
  void present();
  // The last frame as an image (premultiplied ARGB, top row first).
  QImage read_frame();
  std::string description() const;
  size_t cached_textures() const;
  // Tests: behave as if the driver had lost the context.
  void simulate_context_loss();

  struct Impl;

 private:
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui
