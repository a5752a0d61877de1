/*
 * Connects the store's modules through function tables and renews what a new connection has lost.
 * Store::create calls wire_social once the gateway address and the HTTP clients are set; from then
 * on frames and module calls reach Store methods through the slots filled here. Failed uploads
 * arrive by two tables but share one routing function, so both end the same way. After each
 * snapshot a chained step empties the walls, asks for the feed and announces the conversation
 * focus last.
 */
#include "zuna-core/src/store/social_wiring.hpp"

#include <boost/json/object.hpp>

#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/comunidade_frames.hpp"
#include "zuna-core/src/store/eventos.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/projetos.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/upload_failures.hpp"
#include "zuna-core/src/store/upload_hash.hpp"
#include "zuna-core/src/store/after_snapshot.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

void social_after_snapshot(Store& s) {
  s.mural.walls.clear();
  s.mural.posting = false;
  // Clearing the map tells no view about it; moving the wall's revision marks that part as
  // changed.
  store::move_view_rev(s, store::ViewPart::wall);
  // The feed afresh, and the home page watched again when it is shown.
  s.get_feed();
  if (std::holds_alternative<place::Home>(s.place)) s.watch_home(true);
  // A new connection starts without a focus on the server's side: announce it again.
  s.chatx.focus_community.reset();
  s.sync_conversation_focus();
}

namespace {
// A failed or refused upload, routed by its tag: the upload's own id when the job carries one,
// the key otherwise.
void route_upload_failure(Store& st, const boost::json::value& job, std::string_view reason) {
  const std::string target = fr::str_or(job, "target", "");
  // A job with id "u7" and key "k1" is reported as "u7"; without a text id it is reported as "k1",
  // and with neither as an empty id.
  const std::string id = fr::str(job, "id") ? fr::str_or(job, "id", "") : fr::str_or(job, "key", "");
  st.on_upload_failed(target, id, reason);
  // Target and path come from the job itself, so this cleanup does not depend on any upload state
  // that the failure handling above has already dropped.
  remove_prepared_file(target, fr::str_or(job, "path", ""));
}

// The two halves of the social store call each other through their hook tables.
void wire_store_modules(Store& s) {
  auto& sh = s.social_hooks;
  sh.set_focus = [](Store& st, bool start, uint32_t minutes) { st.set_focus(start, minutes); };
  sh.request_history = [](Store& st, std::string_view channel) { st.request_history(channel); };
  sh.enter_community = [](Store& st, std::string_view id) { st.enter_community(id); };
  sh.web_origin_of = [](const Store& st) { return store::web_origin_of(st.gateway_url); };
  // The origin argument is ignored, because fetch_invite_title works from the store's own gateway
  // address.
  sh.invite_title_task = [](Store& st, std::string code, std::string) {
    st.fetch_invite_title(std::move(code));
  };
  sh.start_upload = [](Store& st, std::string_view id, const boost::json::value& job,
                       std::string_view name, uint64_t size) {
    // The job's own values win and the arguments only fill gaps: a job named "a.png" keeps that
    // name when the argument says "b.png", and a job without a size takes the argument's.
    auto record = PendingUpload::from_job(job);
    if (record.id.empty()) record.id = std::string(id);
    if (record.name.empty()) record.name = std::string(name);
    if (!record.size) record.size = size;
    st.start_upload(std::string(id), record);
  };
  sh.cancel_upload = [](Store& st, std::string_view id) { st.cancel_transfer(id); };

  auto& mh = s.hooks;
  mh.upload_hash_job = [](Store& st, const boost::json::value& job) {
    const auto& rt = st.runtime();
    if (!rt) return;
    std::string path = fr::str_or(job, "path", "");
    std::string ref = fr::str_or(job, "ref", "");
    // The upload meta the slot request announces: {name, size, type}.
    boost::json::object meta;
    meta["name"] = fr::str_or(job, "name", "");
    // A missing or unreadable size is announced as 0.
    meta["size"] = fr::u64(fr::field(job, "size")).value_or(0);
    meta["type"] = fr::str_or(job, "mime", "");
    // The job owns its path, reference and meta and a copy of the event sender. It must not
    // capture the Store, which only the UI thread may touch; the result comes back as an event.
    rt->post_blocking([path = std::move(path), ref = std::move(ref), meta = boost::json::value(std::move(meta)),
                       events = st.events()] { upload_hash_job(path, ref, meta, events); });
  };
  mh.on_upload_failed = route_upload_failure;
  // The room argument is unused, since the store keeps one composer flag and one poll error for
  // all rooms.
  mh.clear_room_polls = [](Store& st, std::string_view) {
    st.live.poll_composer_open = false;
    st.live.poll_error.reset();
  };
}
}  // namespace

void wire_social(Store& s) {
  wire_store_modules(s);
  wire_community(s);
  wire_social_part2(s);
  wire_events(s);
  wire_projects(s);
  auto& h = s.frames.hooks;
  h.fallback[static_cast<size_t>(Fallback::live)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_live_frame(t, f); };
  h.fallback[static_cast<size_t>(Fallback::wall)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_wall_frame(t, f); };
  h.on_focus_frame = [](Store& st) { st.on_focus_frame(); };
  h.on_upload_result = route_upload_failure;
  h.open_invite_code = [](Store& st, std::string_view code) { st.open_invite_link(code); };
  // This slot goes through the chaining helper because other modules may use it too; a plain
  // assignment would drop a step set there earlier.
  chain_after_snapshot(h.after_snapshot, "store::social_after_snapshot", social_after_snapshot);
}

}  // namespace zuna::store
