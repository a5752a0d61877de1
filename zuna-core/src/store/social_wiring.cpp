#include "zuna-core/src/store/social_wiring.hpp"

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

void social_after_snapshot(Store& s) {
  s.mural.walls.clear();
  s.mural.posting = false;
  // A new connection starts without a focus on the server's side: announce it again.
  s.chatx.focus_community.reset();
  s.sync_conversation_focus();
}

void wire_social(Store& s) {
  auto& h = s.frames.hooks;
  h.fallback[static_cast<size_t>(Fallback::live)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_live_frame(t, f); };
  h.fallback[static_cast<size_t>(Fallback::wall)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_wall_frame(t, f); };
  h.on_focus_frame = [](Store& st) { st.on_focus_frame(); };
  h.on_upload_result = [](Store& st, const boost::json::value& job, std::string_view reason) {
    const std::string target = fr::str_or(job, "target", "");
    // The upload's own id when the job carries one; the key otherwise.
    const std::string id = fr::str(job, "id") ? fr::str_or(job, "id", "") : fr::str_or(job, "key", "");
    st.on_upload_failed(target, id, reason);
  };
  h.open_invite_code = [](Store& st, std::string_view code) { st.open_invite_link(code); };
  h.after_snapshot = [](Store& st) { social_after_snapshot(st); };
}

}  // namespace zuna::store
