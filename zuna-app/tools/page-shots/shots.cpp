/*
 * Builds a fresh table on each call by handing one list to the modules' add functions in turn, so
 * call order sets table order.
 */
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

ShotList all_shots() {
  ShotList list;
  add_shell_shots(list);
  add_chat_shots(list);
  add_voice_shots(list);
  add_voice_room_shots(list);
  add_overlay_shots(list);
  add_settings_shots(list);
  add_profile_shots(list);
  add_pages_shots(list);
  add_explore_shots(list);
  add_community_shots(list);
  add_account_pages_shots(list);
  add_projects_shots(list);
  add_composer_shots(list);
  add_wall_shots(list);
  add_events_shots(list);
  // A module with no call here still compiles, but its shots never reach the table.
  add_ads_shots(list);
  add_apps_shots(list);
  add_pets_shots(list);
  add_create_shots(list);
  add_flow_shots(list);
  return list;
}

}  // namespace zuna::shots
