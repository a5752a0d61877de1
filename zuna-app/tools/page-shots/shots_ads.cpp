// The ads editor's shots: a new boost with its price and days, a stored campaign scrolled to its
// creatives and the preview, and the wall feed with its sponsored banner.
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

// The ads modal from the rail, its campaigns from the demo backend, then the editor.
void open_editor(demo::Demo& d, const char* campaign) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    if (const auto& start = shell::routes().start_ads_view) start(sh, cx);
    sh.open_modal(Modal::Ads{}, d.window->window(), cx);
  });
  d.advance(300ms);
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    std::optional<store::AdCampaign> c;
    const Store& st = *sh.core().read(cx.app()).store;
    for (const auto& k : st.ad_campaigns)
      if (campaign && k.id == campaign) c = k;
    anuncios::open_ad_editor(sh, cx, c);
  });
  d.advance(300ms);
}

}  // namespace

void add_ads_shots(ShotList& list) {
  list.push_back({"ads-editor", [](demo::Demo& d) { open_editor(d, nullptr); }});
  list.push_back({"ads-editor-creatives", [](demo::Demo& d) {
                    open_editor(d, "cmp-3");
                    d.window->draw_if_needed();
                    d.window->scroll("ads-editor", {0, 1700});
                  }});
  list.push_back({"wall-sponsored", [](demo::Demo& d) {
                    const std::string community = "c-0000000001";
                    d.update([&](Store& s) {
                      s.prefs.welcomed.insert(community);
                      s.enter_community(community);
                      s.open_chat(place::Channel{community, community + "/~feed"});
                    });
                    d.advance(600ms);
                    d.window->draw_if_needed();
                    d.window->scroll("mural", {0, 1700});
                  }});
}

}  // namespace zuna::shots
