// The second half of the social stores in the frame chain and the hook tables.
#include "zuna-core/src/store/social_wiring.hpp"

#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"

namespace zuna::store {

// Each lambda captures nothing and gets the Store as an argument, so no slot holds a pointer to
// one. Slots are plainly assigned: a second call changes nothing, while a later wiring step that
// assigns the same slot replaces what is set here.
void wire_social_part2(Store& s) {
  auto& h = s.frames.hooks;
  // The enum value is the index into the fallback table. The handler's bool goes back to the
  // caller, and true means that the frame's type was one it handles.
  h.fallback[static_cast<size_t>(Fallback::chat)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_chat_frame(t, f); };

  h.fallback[static_cast<size_t>(Fallback::purchase)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_purchase_frame(t, f); };
  s.hooks.watch_home = [](Store& st, bool on) { st.watch_home(on); };
  s.hooks.request_creator_dashboard = [](Store& st) { request_creator_dashboard(st); };

  h.fallback[static_cast<size_t>(Fallback::unread_summary)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_unread_summary(t, f); };
  h.fallback[static_cast<size_t>(Fallback::members_page)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_members_page(t, f); };
  h.fallback[static_cast<size_t>(Fallback::directory)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_directory_frame(t, f); };
  // This slot returns nothing, and the frame's type is dropped because the handler takes the frame
  // alone.
  h.on_voice_map = [](Store& st, std::string_view, const boost::json::value& f) { st.on_voice_map(f); };
  s.hooks.mention_ids = [](const Store& st, std::string_view chat, std::string_view text) {
    return st.mention_ids(chat, text);
  };

  h.fallback[static_cast<size_t>(Fallback::feed)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_feed_frame(t, f); };
  h.fallback[static_cast<size_t>(Fallback::profile)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_profile_frame(t, f); };
  s.hooks.update_feed_settings = [](Store& st, std::string_view community, const boost::json::value& patch) {
    st.update_feed_settings(community, patch);
  };
  s.hooks.set_own_banner_frame = [](Store& st, const json::Framing& f) { st.set_own_banner_frame(f); };

  h.fallback[static_cast<size_t>(Fallback::ad)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_ad_frame(t, f); };

  auto& sh = s.social_hooks;
  sh.read_sponsored = [](Store& st, std::string_view key, const boost::json::value& page) {
    st.read_sponsored(key, page);
  };
  // Resets the store's state only, the busy flag together with the pending image. Stopping a
  // transfer that still runs is the job of the cancel_upload slot.
  sh.clear_avatar_upload = [](Store& st) {
    st.uploads.avatar_busy = false;
    st.uploads.avatar_media.reset();
  };

  // The language is read from the store on each call, so a text asked for after set_language comes
  // in the new language.
  sh.upload_error_text = [](const Store& st, std::string_view code) {
    return texts::upload_error_text(code, texts::lang_of(st.english));
  };
  sh.notify_profile_upload_failed = [](Store& st, std::string_view code) {
    st.notify_profile_upload_failed(code);
  };
}

}  // namespace zuna::store
