// Hands the store's seams to this module: the app frames, the account facts, the assistant
// switch, the room-change pruning and the after-welcome steps of code activity and shares.
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/after_snapshot.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace {

// A new gateway session has seen nothing of ours: publish the activity again.
void after_snapshot(Store& st) {
  st.apps.code_sent = {};
  st.set_code_activity();
  if (st.apps.code_share_waiting) st.apps.code_share = std::exchange(st.apps.code_share_waiting, std::nullopt);
}

}  // namespace

void wire(Store& s) {
  auto& h = s.frames.hooks;
  h.on_app_frame = [](Store& st, std::string_view type, const boost::json::value& frame) { st.on_app_frame(type, frame); };
  h.on_account_limits = [](Store& st, const boost::json::value& account) { st.on_account_limits(account); };
  h.on_ai_flag = [](Store& st, const boost::json::value& list) { st.on_ai_flag(list); };
  s.hooks.leave_app = [](Store& st) { st.leave_app(); };
  chain_after_snapshot(h.after_snapshot, "apps::after_snapshot", after_snapshot);
}

}  // namespace zuna::apps
