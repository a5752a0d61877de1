// The OpenGL renderer against the raster one: the gallery and the benchmark page drawn by both
// (Mesa's software GL in a private Xvfb display) match per pixel within an antialiasing
// tolerance; damaged GL frames equal whole GL frames; a lost context repaints all; and a window
// falls back to raster where no context can be made.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QOffscreenSurface>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/gallery/page.hpp"
#include "gui/src/assets.hpp"
#include "gui/src/gl_renderer.hpp"
#include "gui/src/renderer.hpp"
#include "gui/tests/support.hpp"

extern char** environ;
std::span<const gui::EmbeddedFile> gui_gallery_assets();

namespace gui {
namespace {

// A private Xvfb whose display number the server picks; DISPLAY points at it while alive.
class Display {
 public:
  Display() {
    const char* old = std::getenv("DISPLAY");
    if (old) old_ = old;
    if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string number;
    char ch;
    while (pid_ > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (!number.empty()) {
      name_ = ":" + number;
      setenv("DISPLAY", name_.c_str(), 1);
    }
  }
  ~Display() {
    if (old_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", old_.c_str(), 1);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return !name_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string name_, old_;
};

// Pixels whose channels differ by more than `tolerance`, and where the first one is.
struct Diff {
  int64_t bad = 0;
  QPoint first;
  QImage picture;  // red where the images differ beyond the tolerance
};
Diff compare(const QImage& a0, const QImage& b0, int tolerance) {
  QImage a = a0.convertToFormat(QImage::Format_ARGB32), b = b0.convertToFormat(QImage::Format_ARGB32);
  Diff d;
  d.picture = a.copy();
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(d.picture.scanLine(y));
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      int worst = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                            std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
      if (worst > tolerance) {
        if (d.bad++ == 0) d.first = {x, y};
        out[x] = qRgb(255, 0, 0);
      } else {
        out[x] = qRgb(qGray(out[x]) / 3, qGray(out[x]) / 3, qGray(out[x]) / 3);
      }
    }
  }
  if (a.size() != b.size()) d.bad = int64_t(a.width()) * a.height();
  return d;
}

// Mesa unloads its software driver when the last context goes, and its leaks then show without
// a module, past any suppression: kept loaded, they are Mesa's by name (cmake/lsan.supp).
void keep_mesa_driver_loaded() {
  static void* driver =
      ::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)driver;
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ok()) {
      if (std::getenv("CI")) FAIL() << "Xvfb could not be started";
      GTEST_SKIP() << "no Xvfb: the OpenGL renderer cannot be tried";
    }
    keep_mesa_driver_loaded();
    app_ = std::make_unique<TestApp>();
    auto assets = std::make_shared<EmbeddedAssets>(gui_gallery_assets());
    app_->app().set_asset_source(assets);
    register_fonts(*assets);
    surface_ = std::make_unique<QOffscreenSurface>();
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    surface_->setFormat(f);
    surface_->create();
    std::string why;
    gl_ = GlRenderer::create(surface_.get(), &why);
    if (!gl_) GTEST_SKIP() << "no OpenGL context can be made here: " << why;
  }
  void TearDown() override {
    gl_.reset();
    surface_.reset();
  }

  // The window's scene drawn by the GPU from scratch.
  QImage gl_frame(Window& w) {
    QSize px = w.frame_image().size();
    std::vector<DamageKey> keys = damage_keys(w.scene(), w.scale_factor(), px);
    gl_->draw(w.scene(), px, w.scale_factor(), black(), {QRect(QPoint(0, 0), px)}, keys);
    return gl_->read_frame();
  }

  void expect_close(const QImage& raster, const QImage& gl, const std::string& what) {
    // Antialiased edges, glyph sprites placed on the same pixels, Gaussian shadows against
    // three box blurs: a few levels apart on edges, rarely more.
    Diff d = compare(raster, gl, 40);
    double share = double(d.bad) / double(int64_t(raster.width()) * raster.height());
    if (share > 0.003) {
      std::string base = testing::TempDir() + "gl-" + what;
      d.picture.save(QString::fromStdString(base + "-diff.png"));
      raster.save(QString::fromStdString(base + "-raster.png"));
      gl.save(QString::fromStdString(base + "-gl.png"));
      ADD_FAILURE() << what << ": " << d.bad << " pixels differ beyond the tolerance (" << share * 100
                    << " %), first at " << d.first.x() << "," << d.first.y() << "; pictures in " << base << "-*.png";
    }
  }

  Display display_;
  std::unique_ptr<TestApp> app_;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<GlRenderer> gl_;
};

struct Synthetic {
  AnyElement render(Window&, Context<Synthetic>&) { return gallery::synthetic_page(300); }
};

TEST_F(GlTest, GalleryAndBenchmarkPagesMatchTheRasterRenderer) {
  struct Page {
    const char* name;
    std::function<AnyView(App&)> view;
    float scale;
  };
  const Page pages[] = {
      {"gallery", [](App& a) { return AnyView(a.new_entity<gallery::Gallery>()); }, 1},
      {"gallery-2x", [](App& a) { return AnyView(a.new_entity<gallery::Gallery>()); }, 2},
      {"benchmark", [](App& a) { return AnyView(a.new_entity<Synthetic>()); }, 1},
  };
  for (const Page& p : pages) {
    AnyView v = p.view(app_->app());
    TestWindow w = app_->open_window({1400, 900}, [v](Window&, App&) { return v; }, p.scale);
    w.draw();
    w.draw_if_needed();
    expect_close(w.image(), gl_frame(w.window()), p.name);
    app_->app().close_window(w.window());
  }
}

// Damage on the GPU path: repainting only what changed gives the same pixels as a whole frame,
// after hovers, an opening popover over a blur, a rescale and a lost context.
TEST_F(GlTest, DamagedFramesEqualWholeFrames) {
  auto popover = std::make_shared<bool>(false);
  auto dot = std::make_shared<float>(0);
  auto w = test::open_probe(*app_, {400, 300}, [popover, dot](Window&, Context<test::Probe>&) {
    auto root = div().size_full().relative().bg(rgb(0x202020)).p(8).flex_col().gap(6);
    for (int i = 0; i < 3; ++i)
      root.child(div().id("b" + std::to_string(i)).w(90).h(26).rounded(6).bg(rgb(0x3a3a3a)).opacity(0.9f)
                     .hover([](StyleEdit& e) { e.bg(rgb(0x6a5a9a)); })
                     .shadow({rgba(0x00000080), {0, 2}, 4, 0, false}).child("button " + std::to_string(i)));
    if (*popover)
      root.child(div().absolute().left(40).top(20).w(160).h(90).rounded(10).bg(rgba(0x30303080))
                     .backdrop_blur(8).border_1().border_color(rgb(0x888888)).child("menu")
                     .child(div().absolute().left(10 + *dot).top(60).size(6).rounded_full().bg(white())));
    return AnyElement(std::move(root));
  });
  Window& win = w.window();
  QImage first = gl_frame(win);
  // The GPU's own damage: the raster window's takes in only part of a changed blur's source.
  std::vector<DamageKey> drawn = damage_keys(win.scene(), win.scale_factor(), win.frame_image().size());
  QSize drawn_px = win.frame_image().size();
  auto step = [&](const std::string& what) {
    QSize px = win.frame_image().size();
    std::vector<DamageKey> keys = damage_keys(win.scene(), win.scale_factor(), px);
    const std::vector<QRect> damage =
        px == drawn_px ? frame_damage(drawn, keys, px) : std::vector<QRect>{QRect(QPoint(0, 0), px)};
    gl_->draw(win.scene(), px, win.scale_factor(), black(), damage, keys);
    drawn = keys;
    drawn_px = px;
    QImage damaged = gl_->read_frame();
    QImage whole = gl_frame(win);
    Diff d = compare(damaged, whole, 0);
    EXPECT_EQ(d.bad, 0) << what << ": first stale pixel at " << d.first.x() << "," << d.first.y();
  };
  w.move_to("b1");
  step("hover");
  *popover = true;
  win.refresh();
  w.draw_if_needed();
  step("popover over a blur");
  w.move_to("b0");
  step("hover under the popover");
  *dot = 7;
  win.refresh();
  w.draw_if_needed();
  step("a change on the popover (the kept blur)");
  win.set_test_size({400, 300}, 2);
  w.draw();
  step("rescale");
  gl_->simulate_context_loss();
  w.move_to("b2");
  step("lost context");
  EXPECT_FALSE(first.isNull());
}

TEST(GlChoice, SoftwareRenderersAreNamed) {
  struct Case { const char* renderer; bool software; } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits) | 4.5 (Core Profile) Mesa 22.3.6", true},
      {"softpipe | 3.3 (Core Profile) Mesa", true},
      {"Mesa Software Rasterizer", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49) | 4.6 Mesa", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2 | 4.6.0 NVIDIA 525.147.05", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2) | 4.6 (Core Profile) Mesa 22.3.6", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_software_gl(c.renderer), c.software) << c.renderer;
}

TEST(GlChoice, GpuFromRenderNodes) {
  struct Case {
    const char* what;
    GpuNodes nodes;
    bool gpu;
    const char* reason;  // part of no_gpu_reason when not
  } cases[] = {
      {"no render node (a container, a headless server)", {}, false, "no GPU render node"},
      {"an Intel GPU", {{"i915"}, false, false}, true, ""},
      {"an AMD GPU", {{"amdgpu"}, false, false}, true, ""},
      {"only vgem", {{"vgem"}, false, false}, false, "vgem"},
      {"vgem and vkms", {{"vgem", "vkms"}, false, false}, false, "vgem, vkms"},
      {"vgem beside a GPU", {{"amdgpu", "vgem"}, false, false}, true, ""},
      {"a node whose driver cannot be read", {{""}, false, false}, true, ""},
      {"virgl in a virtual machine", {{"virtio-pci"}, false, false}, true, ""},
      {"NVIDIA's driver without its DRM part", {{}, true, false}, true, ""},
      {"a GPU with software forced", {{"i915"}, false, true}, false, "forced"},
      {"NVIDIA with software forced", {{}, true, true}, false, "forced"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gpu_may_render(c.nodes), c.gpu) << c.what;
    if (!c.gpu) { EXPECT_NE(no_gpu_reason(c.nodes).find(c.reason), std::string::npos) << c.what; }
  }
}

// Render nodes and their drivers as sysfs shows them, and the variables that force Mesa's CPU
// rasteriser.
TEST(GlChoice, ReadsRenderNodesAndEnvironment) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(testing::TempDir()) / "gpu-nodes";
  fs::remove_all(root);
  fs::create_directories(root / "dev/dri");
  for (const char* n : {"card0", "card1", "renderD128", "renderD129", "renderD130"})
    std::ofstream(root / "dev/dri" / n).put('x');
  // renderD128 is an AMD card, renderD129 vgem; renderD130's sysfs entry is missing.
  fs::create_directories(root / "sys/bus/pci/drivers/amdgpu");
  fs::create_directories(root / "sys/bus/platform/drivers/vgem");
  fs::create_directories(root / "sys/drm/renderD128/device");
  fs::create_directories(root / "sys/drm/renderD129/device");
  fs::create_directory_symlink(root / "sys/bus/pci/drivers/amdgpu", root / "sys/drm/renderD128/device/driver");
  fs::create_directory_symlink(root / "sys/bus/platform/drivers/vgem", root / "sys/drm/renderD129/device/driver");
  const char* keep_soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const char* keep_gallium = std::getenv("GALLIUM_DRIVER");
  std::string old_soft = keep_soft ? keep_soft : "", old_gallium = keep_gallium ? keep_gallium : "";
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  unsetenv("GALLIUM_DRIVER");

  GpuNodes n = read_gpu_nodes((root / "dev").string(), (root / "sys/drm").string());
  EXPECT_EQ(n.render_drivers, (std::vector<std::string>{"", "amdgpu", "vgem"}));
  EXPECT_FALSE(n.nvidia);
  EXPECT_FALSE(n.software_forced);
  EXPECT_TRUE(gpu_may_render(n));

  std::ofstream(root / "dev/nvidia0").put('x');
  EXPECT_TRUE(read_gpu_nodes((root / "dev").string(), (root / "sys/drm").string()).nvidia);
  struct Env {
    const char* name;
    const char* value;
    bool forced;
  } envs[] = {{"LIBGL_ALWAYS_SOFTWARE", "1", true}, {"LIBGL_ALWAYS_SOFTWARE", "0", false},
              {"LIBGL_ALWAYS_SOFTWARE", "true", true}, {"GALLIUM_DRIVER", "llvmpipe", true},
              {"GALLIUM_DRIVER", "radeonsi", false}};
  for (const Env& e : envs) {
    setenv(e.name, e.value, 1);
    EXPECT_EQ(read_gpu_nodes((root / "dev").string(), (root / "sys/drm").string()).software_forced, e.forced)
        << e.name << "=" << e.value;
    unsetenv(e.name);
  }
  // No /dev/dri at all.
  EXPECT_TRUE(read_gpu_nodes((root / "nothing").string(), (root / "sys/drm").string()).render_drivers.empty());

  if (keep_soft) setenv("LIBGL_ALWAYS_SOFTWARE", old_soft.c_str(), 1);
  if (keep_gallium) setenv("GALLIUM_DRIVER", old_gallium.c_str(), 1);
  fs::remove_all(root);
}

// On the private Xvfb, GL is Mesa's CPU emulation: a shown window draws with the raster renderer
// unless ZUNA_RENDERER=gl asks for GL by name.
TEST_F(GlTest, SoftwareGlIsTakenOnlyWhenAskedFor) {
  if (!is_software_gl(gl_->description())) GTEST_SKIP() << "a GPU renderer: " << gl_->description();
  auto open = [&] {
    WindowOptions o;
    o.show = true;
    o.bounds = Bounds{{0, 0}, {160, 100}};
    return &app_->app().open_window(o, [&](Window&, App& a) {
      return AnyView(a.new_entity<test::Probe>(test::Probe{[](Window&, Context<test::Probe>&) {
        return AnyElement(div().size_full().bg(rgb(0x3366ff)));
      }}));
    });
  };
  unsetenv("ZUNA_RENDERER");
  Window* plain = open();
  EXPECT_EQ(plain->renderer(), "raster");
  // Refused before a context (no GPU render node) or after one (a GPU machine's Xvfb).
  const std::string& note = plain->renderer_note();
  EXPECT_TRUE(note.find("software OpenGL") != std::string::npos || note.find("render node") != std::string::npos)
      << note;
  plain->draw();
  EXPECT_EQ(plain->frame_image().pixel(80, 50), qRgb(0x33, 0x66, 0xff));
  setenv("ZUNA_RENDERER", "gl", 1);
  Window* asked = open();
  EXPECT_EQ(asked->renderer(), "gl");
  unsetenv("ZUNA_RENDERER");
}

// Without a display the offscreen platform has no OpenGL: a shown window draws with the raster
// renderer and says why, also when OpenGL is asked for.
TEST(GlFallback, NoContextMeansRasterFrames) {
  std::string old = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  setenv("ZUNA_RENDERER", "gl", 1);
  {
    TestApp t;
    QOffscreenSurface s;
    s.create();
    std::string why;
    EXPECT_EQ(GlRenderer::create(&s, &why), nullptr);
    EXPECT_FALSE(why.empty());
    WindowOptions o;
    o.show = true;
    o.bounds = Bounds{{0, 0}, {200, 120}};
    testing::internal::CaptureStderr();
    Window& w = t.app().open_window(o, [&](Window&, App& a) {
      return AnyView(a.new_entity<test::Probe>(test::Probe{[](Window&, Context<test::Probe>&) {
        return AnyElement(div().size_full().bg(rgb(0x3366ff)));
      }}));
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.renderer(), "raster");
    EXPECT_FALSE(w.renderer_note().empty());
    EXPECT_NE(err.find("ZUNA_RENDERER=gl"), std::string::npos) << err;
    w.draw();
    EXPECT_EQ(w.frame_image().pixel(100, 60), qRgb(0x33, 0x66, 0xff));
  }
  setenv("ZUNA_RENDERER", "raster", 1);
  {
    TestApp t;
    WindowOptions o;
    o.show = true;
    Window& w = t.app().open_window(o, [&](Window&, App& a) {
      return AnyView(a.new_entity<test::Probe>(test::Probe{[](Window&, Context<test::Probe>&) { return AnyElement(div()); }}));
    });
    EXPECT_EQ(w.renderer(), "raster");
  }
  unsetenv("ZUNA_RENDERER");
  if (!old.empty()) setenv("DISPLAY", old.c_str(), 1);
}

}  // namespace
}  // namespace gui
