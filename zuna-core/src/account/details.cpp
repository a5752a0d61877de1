/*
 * Starts the account details request through spawn_api_call, tagged AccountInfo so the reply can
 * be matched.
 */
#include "zuna-core/src/account/details.hpp"

namespace zuna::account {

void refresh_account_details(AccountState& s, AccountHost& h) {
  if (s.session_state != SessionState::signed_in) return;
  spawn_api_call(s, h, {ApiKind::AccountInfo, {}}, "GET", "/api/zuna/conta", std::nullopt);
}

}  // namespace zuna::account
