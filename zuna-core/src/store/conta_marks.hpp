// The one-time account notices remembered in conta-ui.json: a new version to fetch by hand, an
// installed update waiting for a restart, and the first age-verification prompt. The file is
// read afresh on every use (it is tiny and these events are rare).
//
// Decision: the download page lies under "/fanu" of the site named by TAVRO_ZUNA_SITE_URL,
// by default the service's own address.
#pragma once

#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::store {

std::string download_page();
void on_update_notice(Store& s, std::string_view version, std::string link);
void announce_update_ready(Store& s, std::string_view version, bool force);
void note_verify_prompt(Store& s);

}  // namespace zuna::store
