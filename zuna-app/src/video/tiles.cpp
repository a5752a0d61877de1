/*
 * Keeps one record per thread of the layer and the picture of each tile, and turns decoded frames
 * into images sized for the screen. A render runs begin_frame, then request_tile_layer and
 * video_tile for the tiles it draws, then end_frame; the marks left by the middle calls decide
 * what the sweeps in the outer two keep. Between renders a self-repeating timer compares the
 * recorded frame ids with the engine's newest frames and redraws the view when they differ. The
 * same redraws carry a waiting layer upgrade to its end.
 */
#include "zuna-app/src/video/tiles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "zuna-app/src/voice/state.hpp"
#include "zuna-video/src/cover_pictures.hpp"

namespace zuna::video {

namespace detail {

TileVideoState& tile_record() {
  thread_local TileVideoState record;
  return record;
}

bool& tile_borrowed() {
  thread_local bool borrowed = false;
  return borrowed;
}

void tile_reentered() {
  std::fputs("TileVideoState borrowed twice on one thread\n", stderr);
  std::abort();
}

}  // namespace detail

// Assigning a fresh record frees the cached and retired pictures at once, without the one-frame
// delay begin_frame gives them. The covers are dropped after the borrow has ended.
void reset_tile_state() {
  with_tile_state([](TileVideoState& s) { s = TileVideoState{}; });
  drop_all_covers();
}

// Layer numbers fall as quality rises (high is 0, low is 2, none is 255), so they cannot be
// compared directly. An unknown number grades as none.
int layer_grade(uint8_t layer) {
  switch (layer) {
    case kLayerHigh: return 3;
    case kLayerMid: return 2;
    case kLayerLow: return 1;
    default: return 0;
  }
}

// The scale counts only up to 1.5, which keeps dense screens from asking for more than they need:
// a camera 560 px wide at scale 2 gives 840 and takes mid, where the full scale would give 1120
// and take high.
uint8_t wanted_layer(VideoSource source, float width, float scale, bool idle) {
  float w = width * std::min(scale, 1.5f);
  if (source == VideoSource::screen) {
    // Idleness stops only small screen shares; from 440 up the usual thresholds still hold, so an
    // idle share at 500 stays on mid. An idle camera takes low at any width.
    if (idle && w < 440) return kLayerNone;
    if (w >= 560) return kLayerHigh;
    return w >= 280 ? kLayerMid : kLayerLow;
  }
  if (idle) return kLayerLow;
  if (w >= 1100) return kLayerHigh;
  return w >= 440 ? kLayerMid : kLayerLow;
}

namespace {

std::optional<uint8_t> engine_layer(uint8_t layer) {
  return layer == kLayerNone ? std::nullopt : std::optional<uint8_t>(layer);
}

}  // namespace

void begin_frame(gui::Window& w) {
  // Filled under the borrow but declared outside it, so the pictures are destroyed once the record
  // is free again.
  std::vector<std::shared_ptr<gui::ImageData>> dropped;
  with_tile_state([&](TileVideoState& s) {
    s.scale = w.scale_factor();
    // Only pictures retired before this call are taken out; those the sweep below retires wait for
    // the next begin_frame.
    dropped = std::move(s.retired);
    s.retired.clear();
    for (auto it = s.images.begin(); it != s.images.end();) {
      if (!it->second.used) {
        // video_tile registers no cover wish for the self-preview, so there is none to withdraw.
        if (it->first.user != kSelfKey) drop_cover(it->first.user, it->first.source);
        s.retired.push_back(std::move(it->second.image));
        it = s.images.erase(it);
      } else {
        it->second.used = false;
        ++it;
      }
    }
  });
  // The raster renderer keeps no atlas: dropping the references frees the pixels.
  dropped.clear();
}

void end_frame(const audio::MediaEngine& engine) {
  std::vector<TileKey> released;
  with_tile_state([&](TileVideoState& s) {
    for (auto it = s.layers.begin(); it != s.layers.end();) {
      // Survivors lose their mark here and must be requested again in the next frame. Erasing an
      // entry also forgets its waiting upgrade.
      if (!it->second.drawn) {
        if (it->second.current != kLayerNone) released.push_back(it->first);
        it = s.layers.erase(it);
      } else {
        it->second.drawn = false;
        ++it;
      }
    }
  });
  for (const auto& k : released) engine.set_video_layer(k.user, uint8_t(k.source), std::nullopt);
}

// Lowers a layer, or gives a tile its first one, at once; a rise must be wanted without a break
// for kUpgradeWait. Going from low to mid at 0 ms only starts the wait, a call at 100 ms changes
// nothing, and one at 250 ms applies mid. Only a further call can finish the wait, which is why
// video_pump_step asks for redraws while an upgrade is pending.
void request_tile_layer(const audio::MediaEngine& engine, std::string_view user, VideoSource source,
                        float width) {
  gui::Instant now = gui::App::current() ? gui::App::current()->now() : gui::Clock::now();
  std::optional<uint8_t> apply;
  with_tile_state([&](TileVideoState& s) {
    uint8_t want = s.release_all ? kLayerNone : wanted_layer(source, width, s.scale, s.idle);
    auto& t = s.layers[TileKey{std::string(user), source}];
    t.drawn = true;
    // Coming back to the current layer cancels the wait, so a width that wavers around a threshold
    // does not build up time towards an upgrade.
    if (want == t.current) {
      t.pending.reset();
      t.pending_since.reset();
      return;
    }
    bool now_ok = t.current == kLayerNone || layer_grade(want) < layer_grade(t.current);
    if (!now_ok) {
      // A different target restarts the clock: a tile waiting for mid that now wants high waits
      // the full time again.
      if (!t.pending || *t.pending != want || !t.pending_since) {
        t.pending = want;
        t.pending_since = now;
        return;
      }
      // A start time later than now counts as still waiting.
      if (now < *t.pending_since || now - *t.pending_since < kUpgradeWait) return;
    }
    t.current = want;
    t.pending.reset();
    t.pending_since.reset();
    apply = want;
  });
  if (apply) engine.set_video_layer(std::string(user), uint8_t(source), engine_layer(*apply));
}

namespace {

// What the UI draws of a frame larger than its box: Qt's smooth scale of the frame's middle at
// the box's aspect (`cover_cut`), the producer's bytes read in place as an opaque picture (RGB32
// ignores the fourth byte, whatever it holds), made premultiplied. The decoder threads run it
// too, for the copies they prepare.
QImage shrunk_frame(const BgraImage& frame, PixelSize size) {
  const PixelRect cut = cover_cut(frame.width, frame.height, size);
  // Points at the first pixel of the cut, while the image below keeps the whole frame's row
  // length, so each row steps over the parts cut away. With a frame 640 wide and a cut at x 10, y
  // 2, the offset is (2 * 640 + 10) * 4 = 5160 bytes.
  const uint8_t* at = frame.pixels.data() + (size_t(cut.y) * frame.width + cut.x) * 4;
  const QImage in(at, int(cut.width), int(cut.height), int(frame.width) * 4, QImage::Format_RGB32);
  return in.scaled(int(size.width), int(size.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

SharedImage prepare_shrunk(const BgraImage& frame, PixelSize size) {
  const QImage out = shrunk_frame(frame, size);
  if (out.isNull() || out.format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
  auto image = std::make_shared<BgraImage>();
  image->id = frame.id;
  image->width = uint32_t(out.width());
  image->height = uint32_t(out.height());
  image->pixels.resize(size_t(image->width) * image->height * 4);
  // Rows are copied one by one so the result is tightly packed whatever row length QImage uses;
  // wrap_prepared relies on width * 4.
  for (int y = 0; y < out.height(); ++y)
    std::memcpy(image->pixels.data() + size_t(y) * image->width * 4, out.constScanLine(y), size_t(image->width) * 4);
  return image;
}

// The prepared copy drawn where it lies: the picture keeps it alive.
std::shared_ptr<gui::ImageData> wrap_prepared(SharedImage prepared) {
  // QImage's cleanup takes a bare pointer, so the shared pointer itself is put on the heap and
  // deleted when the last QImage using these pixels goes.
  auto* keep = new SharedImage(std::move(prepared));
  const BgraImage& p = **keep;
  auto image = std::make_shared<gui::ImageData>();
  image->image = QImage(p.pixels.data(), int(p.width), int(p.height), int(p.width) * 4,
                        QImage::Format_ARGB32_Premultiplied, [](void* k) { delete static_cast<SharedImage*>(k); },
                        keep);
  return image;
}

}  // namespace

std::shared_ptr<gui::ImageData> video_tile(std::string_view user, VideoSource source,
                                           const SharedImage& frame, bool mirror, gui::Size cover) {
  // Leaves before the slot is marked used, so a tile whose frames stopped loses its cached picture
  // in a later begin_frame.
  if (!frame) return nullptr;
  return with_tile_state([&](TileVideoState& s) -> std::shared_ptr<gui::ImageData> {
    const std::string key(user);
    auto& slot = s.images[TileKey{key, source}];
    slot.used = true;
    const bool same_cover = slot.cover.width == cover.width && slot.cover.height == cover.height;
    if (slot.image && slot.seq == frame->id && same_cover) return slot.image;
    const uint64_t w = frame->width, h = frame->height;
    // Checks that the row length fits an int and the buffer holds every row before any pixel is
    // read; 1920 by 1080 needs 8294400 bytes. The order matters: h is known to be above zero
    // before the division, and the division rules out overflow before the last product.
    const bool fits = w > 0 && h > 0 && w <= uint64_t(std::numeric_limits<int>::max() / 4) &&
                      h <= uint64_t(std::numeric_limits<int>::max()) && w * 4 <= std::numeric_limits<uint64_t>::max() / h &&
                      w * 4 * h <= frame->pixels.size();
    std::shared_ptr<gui::ImageData> image;
    if (fits) {
      PixelSize size;
      if (cover.width > 0 && cover.height > 0) {
        const double cw = double(cover.width) * s.scale, ch = double(cover.height) * s.scale;
        size = cover_size(uint32_t(w), uint32_t(h), cw, ch);
        // Remote frames are shrunk by their decoder threads from the next one on: the wish
        // stands while the tile is drawn (begin_frame drops it with the tile's picture).
        if (user != kSelfKey) want_cover(key, source, cw, ch, prepare_shrunk);
      }
      // Prepared copies are not flipped, so a mirrored tile takes the path below.
      if (size.width > 0 && !mirror)
        if (SharedImage prepared = prepared_cover(key, source, frame, size)) image = wrap_prepared(std::move(prepared));
      if (!image) {
        // Every step below makes its own copy, so nothing keeps the frame.
        QImage out = size.width > 0 ? shrunk_frame(*frame, size)
                                    : QImage(frame->pixels.data(), int(w), int(h), int(w * 4), QImage::Format_RGB32)
                                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (mirror) out = out.mirrored(true, false);
        image = std::make_shared<gui::ImageData>();
        image->image = std::move(out);
      }
    }
    if (!image) {  // too short, overflowing, or empty: a transparent stand-in keeps the tile drawable
      uint8_t zeros[16] = {};
      image = gui::ImageData::from_bgra(2, 2, zeros);
    }
    // The old picture may still be on screen, so it is retired instead of freed here.
    if (slot.image) s.retired.push_back(std::move(slot.image));
    slot.seq = frame->id;
    slot.cover = cover;
    slot.image = image;
    return image;
  });
}

// Passes the idle time to the store and, when that turns idle on, lowers the cameras on high or
// mid without waiting for a render. Leaving idle raises nothing here: the next request_tile_layer
// calls do that, after their usual wait.
void apply_idle(gui::App& app, double idle_secs) {
  auto* handle = app.try_global<CoreHandle>();
  if (!handle) return;
  std::vector<TileKey> lowered;
  std::optional<audio::MediaEngine> engine;
  handle->core.update(app, [&](Core& core, gui::Context<Core>& cx) {
    Store& store = *core.store;
    // NaN and negative times stay 0, while infinity and values from 2^64 up become the largest
    // integer, because converting an out-of-range double is undefined.
    uint64_t secs = 0;
    if (std::isfinite(idle_secs) && idle_secs > 0)
      secs = idle_secs >= 1.8446744073709552e19 ? std::numeric_limits<uint64_t>::max() : uint64_t(idle_secs);
    else if (idle_secs == std::numeric_limits<double>::infinity())
      secs = std::numeric_limits<uint64_t>::max();
    if (!store.in_voice()) secs = 0;
    // The store's idle logic owns the flag (and the still-there notice); the recorded idle time
    // is the idle poll's, so a clear out of voice keeps it.
    if (store.apply_idle_time(secs)) {
      const bool idle = store.is_idle;
      with_tile_state([&](TileVideoState& s) {
        s.idle = idle;
        if (!idle) return;
        for (auto& [key, t] : s.layers)
          if (key.source == VideoSource::camera && (t.current == kLayerHigh || t.current == kLayerMid)) {
            // Recording low now means the next request for this tile finds nothing to change and
            // does not send it twice.
            t.current = kLayerLow;
            t.pending.reset();
            t.pending_since.reset();
            lowered.push_back(key);
          }
      });
      engine = store.engine();
    }
    cx.notify();
  });
  if (engine)
    for (const auto& k : lowered) engine->set_video_layer(k.user, uint8_t(k.source), kLayerLow);
}

// Sends nothing itself: each tile's next request wants none and, as a step down, applies it at
// once.
void release_all_layers() {
  with_tile_state([](TileVideoState& s) { s.release_all = true; });
}

}  // namespace zuna::video

namespace zuna::voice {

using video::TileKey;
using video::TileVideoState;
using video::VideoSource;

// Tests the cheap reasons to redraw first and returns on them; in_voice is set before any return
// because schedule_pump uses it to decide whether to go on.
PumpStep video_pump_step(const Core& core) {
  const Store& store = *core.store;
  PumpStep out;
  out.in_voice = store.in_voice();
  // Taking the flag and redrawing go together: the render that follows asks for real layers again,
  // and tiles at none get theirs without a wait.
  bool released = video::with_tile_state([](TileVideoState& s) { return std::exchange(s.release_all, false); });
  if (released) {
    out.redraw = true;
    return out;
  }
  struct Tracked {
    TileKey key;
    std::optional<uint64_t> seq;
  };
  std::vector<Tracked> tracked;
  bool pending = false;
  bool camera = store.voice_session && store.voice_session->video;
  bool screen = store.voice_session && store.voice_session->screen;
  video::with_tile_state([&](TileVideoState& s) {
    for (const auto& [k, img] : s.images) tracked.push_back({k, img.seq});
    for (const auto& [k, t] : s.layers) {
      if (t.pending) pending = true;
      // A tile with a layer but no picture is waiting for its first frame; the empty seq makes
      // whatever frame arrives count as a change.
      if (!s.images.contains(k)) tracked.push_back({k, std::nullopt});
    }
    // A local stream that has just started may be in neither map, and its first frame would then
    // go unnoticed.
    auto add_local = [&](VideoSource src) {
      TileKey k{video::kSelfKey, src};
      if (!s.images.contains(k) && !s.layers.contains(k)) tracked.push_back({k, std::nullopt});
    };
    if (camera) add_local(VideoSource::camera);
    if (screen) add_local(VideoSource::screen);
  });
  if (pending) {
    out.redraw = true;
    return out;
  }
  const auto& v = store.engine().shared()->video;
  for (const auto& t : tracked) {
    video::SharedImage f = t.key.user == video::kSelfKey ? v.local_frame(t.key.source)
                                                  : v.remote_frame(t.key.user, t.key.source);
    // Redraws for a first frame, for a different id, and for a frame that has gone while its
    // picture is still cached. Ids are tested for inequality, not order, so a stream that restarts
    // at a lower id counts too.
    if ((f && (!t.seq || f->id != *t.seq)) || (!f && t.seq)) {
      out.redraw = true;
      break;
    }
  }
  return out;
}

namespace {

struct VideoTicker {
  bool running = false;
};

VideoTicker& ticker_of(gui::App& app) {
  if (!app.has_global<VideoTicker>()) app.set_global(VideoTicker{});
  return app.global<VideoTicker>();
}

// Each timer fires once and arms the next after its step, so steps never overlap. It holds the
// core weakly and so does not keep it alive.
void schedule_pump(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core) {
  app.after(kVideoTick, [view = std::move(view), core = std::move(core)](gui::App& a) mutable {
    auto c = core.upgrade();
    bool alive = c && view(a, false);
    PumpStep step;
    // The call with false only asks whether the view still exists.
    if (alive) {
      step = video_pump_step(c->read(a));
      if (step.redraw) view(a, true);
    }
    if (!alive || !step.in_voice) {
      ticker_of(a).running = false;
      return;
    }
    schedule_pump(a, std::move(view), std::move(core));
  }).detach();
}

}  // namespace

// While a pump runs, further calls change nothing and it keeps the view it was started with.
void ensure_video_ticker(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core) {
  if (!std::exchange(ticker_of(app).running, true)) schedule_pump(app, std::move(view), std::move(core));
}

bool video_ticker_running(gui::App& app) { return ticker_of(app).running; }

}  // namespace zuna::voice
