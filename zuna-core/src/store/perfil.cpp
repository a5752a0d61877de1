// My own profile outside the upload path: how the photo and the banner are framed, the bio and
// banner save, and adopting the identity the earlier app left on this computer.
//
// Decisions:
// - The hand-over from the earlier app is finished only once `me.json` holds the identity; a
//   failed write takes the identity retry, which finishes the hand-over after its own success,
//   so the earlier app's identity is never lost.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/voice_step.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace store {
bool save_identity(Store& s, const Me& me);
}

namespace {
using boost::json::object;
using namespace std::chrono_literals;

float clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // also NaN
  return std::min(v, hi);
}

std::string first_scalars(std::string_view s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  return std::string(s.substr(0, std::min(i, s.size())));
}

object identity_user(const Me& me) {
  object user;
  user["id"] = me.id;
  user["name"] = me.name;
  user["photo"] = me.photo.value_or("");
  user["tone"] = me.tone;
  user["building"] = me.building.value_or("");
  return user;
}
}  // namespace

void Store::apply_profile_frames(bool banner, json::Framing f, bool send) {
  f.x = clamp(f.x, 0.0f, 1.0f);
  f.y = clamp(f.y, 0.0f, 1.0f);
  f.z = clamp(f.z, 1.0f, 4.0f);
  if (!me) return;
  if (banner) {
    if (hooks.set_own_banner_frame) hooks.set_own_banner_frame(*this, f);
  } else {
    my_photo_frame = f;
    if (auto it = frames.presence.find(me->id); it != frames.presence.end()) it->second.photoFrame = f;
  }
  if (!send) return;
  object user = identity_user(*me);
  user[banner ? "bannerFrame" : "photoFrame"] = f.to_json();
  object m;
  m["t"] = "profile";
  m["user"] = std::move(user);
  send_value(m);
}

void Store::load_identity() {
  if (me) return;
  auto imported = take_imported_identity();
  if (!imported) {
    imported_name.reset();
    return;
  }
  log::info(store::kLogTarget, "identidade trazida do app Electron, a pedido id={}", imported->id);
  if (store::save_identity(*this, *imported)) {
    (void)ponte::finish_import(data_dir);
  } else {
    frames.pending_import = true;
    frames.identity_retry_at = clock_->now() + 5s;
  }
  imported_name.reset();
  me = std::move(imported);
  store::request_voice_step();
  connect();
}

void Store::save_profile(std::string_view bio_in, std::optional<std::string> banner) {
  if (!me) return;
  const std::string bio = first_scalars(texts::trim_white_space(bio_in), 190);
  object user = identity_user(*me);
  user["bio"] = bio;
  if (banner) user["banner"] = *banner;
  auto& acc = account.account_value;
  if (acc.is_object()) {
    auto& o = acc.get_object();
    if (auto* p = o.if_contains("profile"); p && p->is_object()) {
      p->get_object()["bio"] = bio;
      if (banner) p->get_object()["banner"] = *banner;
    } else {
      o["profile"] = object{{"bio", bio}, {"banner", banner.value_or("")}};
    }
    store::StoreAccountHost host(*this);
    account::apply_account(account, host);
  }
  object m;
  m["t"] = "profile";
  m["user"] = std::move(user);
  send_value(m);
}

}  // namespace zuna
