// The ads editor's shots: a new boost with its price and days, a stored campaign scrolled to its
// creatives and the preview, and the wall feed with its sponsored banner.
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

// The rail's Ads tile, then, once the server listed the campaigns, the new-boost button or the
// campaign's edit button.
void open_editor(demo::Demo& d, const std::string& campaign) {
  paths::click(d, "rail-ads", 600ms);
  const std::string button = campaign.empty() ? "ads-new" : "ads-edit-" + campaign;
  paths::reveal(d, "ads-list", button);
  paths::click(d, button, 600ms);
}

}  // namespace

void add_ads_shots(ShotList& list) {
  list.push_back(beside_ci({"ads-editor", [](demo::Demo& d) { open_editor(d, {}); }, 900ms, {},
                            paths::modal("ads", "ads-editor")}));
  // The wheel down to the stored creatives and the preview.
  list.push_back(beside_ci({"ads-editor-creatives", [](demo::Demo& d) {
                              open_editor(d, "cmp-3");
                              paths::reveal(d, "ads-editor", "ads-preview");
                            }, 900ms, {}, paths::modal("ads", "ads-cr-1")}));
  // The community's wall row, then the wheel down its posts to the sponsored banner the
  // server's feed page carries.
  list.push_back(beside_ci({"wall-sponsored", [](demo::Demo& d) {
                              const std::string community = "c-0000000001";
                              paths::enter(d, community, community + "/~feed");
                              d.advance(600ms);
                              d.window->draw_if_needed();
                              d.window->scroll("mural", {0, 1700});
                            }, 900ms, {}, paths::shows("mad-t-cp-1")}));
}

}  // namespace zuna::shots
