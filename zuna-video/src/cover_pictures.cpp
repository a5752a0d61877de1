/*
 * Holds one table, shared by all threads, that maps a user and source to the box wanted and the
 * copies made for it. prepare_cover works in three steps: it reads the wish under the lock,
 * shrinks the frame with the lock released, then locks again and files the copy only if the wish
 * still stands. prepared_cover hands a copy back only on an exact match of frame and size. The
 * size and cut functions are plain arithmetic and touch no shared state.
 */
#include "zuna-video/src/cover_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace zuna::video {

namespace {

struct Prepared {
  // Only compared, never followed: the entry holds no share of the frame, so the frame may already
  // be gone.
  const BgraImage* from = nullptr;  // compared with the id: an address can be reused
  uint64_t id = 0;
  SharedImage picture;
};

struct Wish {
  double cover_w = 0, cover_h = 0;
  PictureShrink shrink = nullptr;
  std::array<Prepared, 2> prepared{};  // the newest first
};

struct Table {
  std::mutex mu;
  std::map<std::pair<std::string, VideoSource>, Wish> wishes;
};

// Never destroyed: detached decoder threads may still publish while the process exits.
Table& table() {
  static Table* t = new Table;
  return *t;
}

}  // namespace

PixelSize cover_size(uint32_t w, uint32_t h, double cover_w, double cover_h) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
  if (w == 0 || h == 0 || !(cover_w > 0) || !(cover_h > 0)) return {};
  // The larger ratio is the scale at which both sides fill the box. A 1920x1080 frame in a 640x480
  // box gives max(0.333, 0.444) = 0.444, so the copy is 640x480; in a 2000x500 box it gives 1.04
  // and the answer is {0, 0}.
  const double k = std::max(cover_w / double(w), cover_h / double(h));
  if (!(k < 1)) return {};
  // k < 1 keeps each side below the frame's, so the rounded box fits in 32 bits.
  auto side = [](double v) { return uint32_t(std::max(1.0, std::round(v))); };
  return {side(cover_w), side(cover_h)};
}

PixelRect cover_cut(uint32_t w, uint32_t h, PixelSize size) {
  if (w == 0 || h == 0 || size.width == 0 || size.height == 0) return {0, 0, w, h};
  // Compared as products: the frame is wider than the box's aspect, or taller.
  if (uint64_t(w) * size.height > uint64_t(size.width) * h) {
    // Full height, sides trimmed: 1920x1080 for a 640x480 copy keeps 640 * 1080 / 480 = 1440
    // columns, starting at x = 240.
    const double cw = std::round(double(size.width) * h / size.height);
    const uint32_t cut = uint32_t(std::clamp(cw, 1.0, double(w)));
    return {(w - cut) / 2, 0, cut, h};
  }
  // Full width, top and bottom trimmed: 1080x1920 for 640x480 keeps 810 rows from y = 555. Equal
  // aspects also come here and keep the whole frame.
  const double ch = std::round(double(size.height) * w / size.width);
  const uint32_t cut = uint32_t(std::clamp(ch, 1.0, double(h)));
  return {0, (h - cut) / 2, w, cut};
}

void want_cover(const std::string& user, VideoSource source, double cover_w, double cover_h, PictureShrink shrink) {
  Table& t = table();
  std::lock_guard l(t.mu);
  Wish& wish = t.wishes[{user, source}];
  // Repeating the same wish must not reach the assignment below, which would throw away the copies
  // already prepared.
  if (wish.cover_w == cover_w && wish.cover_h == cover_h && wish.shrink == shrink) return;
  wish = Wish{cover_w, cover_h, shrink, {}};
}

void drop_cover(const std::string& user, VideoSource source) {
  Table& t = table();
  std::lock_guard l(t.mu);
  t.wishes.erase({user, source});
}

void drop_all_covers() {
  Table& t = table();
  std::lock_guard l(t.mu);
  t.wishes.clear();
}

void prepare_cover(const std::string& user, VideoSource source, const SharedImage& frame) {
  // A buffer shorter than four bytes per pixel is skipped, so shrink is not given a frame whose
  // stated size exceeds its data.
  if (!frame || uint64_t(frame->width) * frame->height * 4 > frame->pixels.size()) return;
  Table& t = table();
  double cover_w = 0, cover_h = 0;
  PictureShrink shrink = nullptr;
  {
    std::lock_guard l(t.mu);
    auto it = t.wishes.find({user, source});
    if (it == t.wishes.end()) return;
    cover_w = it->second.cover_w, cover_h = it->second.cover_h, shrink = it->second.shrink;
  }
  const PixelSize size = cover_size(frame->width, frame->height, cover_w, cover_h);
  if (!shrink || size.width == 0) return;
  SharedImage picture = shrink(*frame, size);
  if (!picture || picture->width != size.width || picture->height != size.height) return;
  std::lock_guard l(t.mu);
  // Looked up afresh because the entry may have been erased while the lock was released, leaving
  // the first iterator dangling.
  auto it = t.wishes.find({user, source});
  // A wish changed while the picture was made keeps what it asked for.
  if (it == t.wishes.end() || it->second.cover_w != cover_w || it->second.cover_h != cover_h ||
      it->second.shrink != shrink)
    return;
  auto& prepared = it->second.prepared;
  prepared[1] = std::move(prepared[0]);
  prepared[0] = Prepared{frame.get(), frame->id, std::move(picture)};
}

SharedImage prepared_cover(const std::string& user, VideoSource source, const SharedImage& frame, PixelSize size) {
  if (!frame) return nullptr;
  Table& t = table();
  std::lock_guard l(t.mu);
  auto it = t.wishes.find({user, source});
  if (it == t.wishes.end()) return nullptr;
  for (const Prepared& p : it->second.prepared)
    if (p.picture && p.from == frame.get() && p.id == frame->id && p.picture->width == size.width &&
        p.picture->height == size.height)
      return p.picture;
  return nullptr;
}

}  // namespace zuna::video
