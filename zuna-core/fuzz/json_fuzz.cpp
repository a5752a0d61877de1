// Fuzz target: arbitrary bytes to the JSON text readers and the Local Storage scan, and the
// parsed value (when there is one) to every wire-record value reader, the join-token rule and
// the writer.
//
//   make fuzz && build/fuzz/zuna-core/json-fuzz -max_total_time=300 WORK_DIR zuna-core/fuzz/corpus
// (the fuzz preset builds with clang 16, which implements what libstdc++ 12's <expected> needs but
// does not announce it through __cpp_concepts, hence the override in its flags.)
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/conta_ui.hpp"
#include "zuna-core/src/identity.hpp"
#include "zuna-core/src/persist_import.hpp"
#include "zuna-core/src/prefs.hpp"
#include "zuna-core/src/records/account.hpp"
#include "zuna-core/src/records/apps.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/records/frame_fields.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/records/notices.hpp"
#include "zuna-core/src/records/stats.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/mural.hpp"
#include "zuna-core/src/store/pets.hpp"
#include "zuna-core/src/vault.hpp"
#include "zuna-media/src/net/join_token.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace zuna;
using namespace zuna::records;

namespace {

void values(const json::Value& v) {
  (void)Msg::from_value(v);
  (void)Msg::read_list(v);
  (void)read_images(v);
  (void)FileInfo::read_list_lenient(v);
  (void)store::reactions_from_json(v);
  (void)LiveUser::from_value(v);
  (void)LiveUser::read_items(v);
  (void)FriendUser::from_value(v);
  (void)VoiceFlags::from_value(v);
  (void)Highlight::read_list(v);
  (void)CodeActivity::from_value(v);
  (void)RelayCommunity::from_value(v);
  (void)RelayCommunity::read_items(v);
  (void)RelayChannel::from_value(v);
  (void)Account::apply(v, std::nullopt);
  (void)Aparelho::read_list(v);
  (void)ModNotice::from_value(v);
  (void)ModNotice::read_list(v);
  (void)DirApp::from_value(v);
  (void)MyApp::from_value(v);
  (void)Pref::from_value(v);
  (void)Repo::from_value(v);
  (void)Github::from_value(v);
  (void)Linked::from_value(v);
  (void)Creation::from_value(v);
  (void)read_items<ProjectFile>(v);
  (void)read_items<RankEntry>(v);
  (void)read_items<CommunityListRow>(v);
  (void)read_items<ProjectMember>(v);
  (void)RadioState::read_ambient(v);
  (void)json::read_framing(v);
  (void)read_url_field(std::nullopt, v);
  (void)read_radio_by(true, 0, v, std::nullopt);
  if (auto pet = zuna::store::read_pet(v)) (void)pet->art_for_mood("vacation");
  (void)zuna::store::live_poll_from_json(v);
  (void)zuna::store::wall_post_from_json(v);
  (void)zuna::store::wall_comment_from_json(v);
  (void)zuna::store::feed_settings_from_json(v);
  (void)FocusSession::from_value(false, 0, v, "me");
  (void)Prefs::from_value(v);
  (void)Me::from_value(v);
  if (auto m = json::read_record<Prefs>(v)) (void)m->to_json();
  if (v.is_object()) (void)apps::storage_to_json(v.get_object());
  // A join token that is taken cannot add to or leave the signalling URL's query.
  if (const auto* o = v.if_object())
    if (const auto* t = o->if_contains("token"); t && t->is_string() && net::join_token_ok(t->get_string()))
      for (char c : t->get_string())
        if (std::string_view("&#?% \t\r\n\"\\").find(c) != std::string_view::npos) std::abort();

  // The writer's output reads back, and writing that again gives the same bytes.
  const std::string once = json::to_compact(v);
  auto back = json::parse(once);
  if (!back || json::to_compact(*back) != once) std::abort();
  auto pretty = json::parse(json::to_pretty(v));
  if (!pretty || json::to_compact(*pretty) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)Prefs::deserialize(text);
  (void)Me::from_json(text);
  (void)Refresh::from_json(text);
  (void)json::read_record_text<Marks>(text);
  (void)persist::scan_bytes(text);
  if (auto v = json::parse(text)) values(*v);
  return 0;
}
