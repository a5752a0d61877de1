// The account details request (masked e-mail and signed-in devices): asked for only by the
// account page, once per opening; the reply replaces the details the state keeps.
//
// Thread contract: the store's thread, like the rest of the account state.
#pragma once

#include "zuna-core/src/account/state.hpp"

namespace zuna::account {

// GET /api/zuna/conta when signed in; nothing otherwise.
void refresh_account_details(AccountState& s, AccountHost& h);

}  // namespace zuna::account
