// Ad campaigns, reports and payments from the gateway, the ad messages, the sponsored items of
// the directory and of feed pages, and the ad image upload.
//
// Decisions:
// - A checkout page opens only through `store::browser_url_ok` (https with a host, or http to
//   exactly localhost or 127.0.0.1): a prefix test let "http://localhost.evil.example/" and a bare
//   "https://" through.
// - "ad:go" adds a community the user does not know to the directory list, where its preview
//   finds it; the joined list would count it as joined.
#include "zuna-core/src/store/anuncios.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <filesystem>

#include "zuna-core/src/store/browser_url.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/ads.hpp"

namespace zuna {

namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

namespace store {
namespace {

// A key without an integer reads as 0, so absent and zero look alike here. Where the difference
// matters, count_of keeps them apart by returning nullopt.
int64_t int_of(const value& v, std::string_view key) { return fr::i64(fr::field(v, key)).value_or(0); }
std::optional<uint64_t> count_of(const value& v, std::string_view key) { return fr::u64(fr::field(v, key)); }
std::optional<std::string> opt_str(const value& v, std::string_view key) {
  if (auto s = fr::str(v, key)) return std::string(*s);
  return std::nullopt;
}
// Entries that are not strings are skipped and the order is kept: ["a", 5, "b"] gives {"a", "b"}.
// A missing key or a non-array gives an empty list.
std::vector<std::string> strings_of(const value& v, std::string_view key) {
  std::vector<std::string> out;
  if (const auto* a = fr::field(v, key).if_array())
    for (const auto& e : *a)
      if (e.is_string()) out.emplace_back(e.get_string());
  return out;
}

// A string `state` is what makes an order. Without it the campaign has no order at all, rather
// than one filled with zeros.
std::optional<AdOrder> order_of(const value& o) {
  if (!o.is_object() || !fr::str(o, "state")) return std::nullopt;
  AdOrder r;
  r.state = fr::str_or(o, "state", "");
  r.amount = int_of(o, "amount");
  r.refunded = int_of(o, "refunded");
  r.days = int_of(o, "days");
  r.centsPerDay = int_of(o, "centsPerDay");
  if (auto u = fr::str(o, "receipt"); u && u->size() >= 8 && u->substr(0, 8) == "https://") r.receipt = std::string(*u);
  r.refundable = fr::flag(o, "refundable");
  return r;
}

// Matches by id. A known campaign is replaced where it stands, so the list does not jump, and a
// new one goes to the front: with {a, b}, an update of b stays second and a new c gives {c, a, b}.
void upsert(std::vector<AdCampaign>& list, AdCampaign c) {
  auto it = std::find_if(list.begin(), list.end(), [&](const AdCampaign& x) { return x.id == c.id; });
  if (it != list.end())
    *it = std::move(c);
  else
    list.insert(list.begin(), std::move(c));
}

AdReport report_of(const value& f) {
  AdReport r;
  r.min = count_of(f, "min").value_or(50);
  const value& totals = fr::field(f, "totals");
  // Totals the frame leaves out stay nullopt, so "no number given" is not shown as a count of 0.
  r.impressions = count_of(totals, "impressions");
  r.reach = count_of(totals, "reach");
  r.clicks = count_of(totals, "clicks");
  if (const value& ctr = fr::field(totals, "ctr"); ctr.is_number()) r.ctr = ctr.to_number<double>();
  // Both lists hold the same row type, so one loop fills them. The key is turned into a
  // string_view for the test because comparing the raw pointers would compare addresses, not text.
  for (const auto* key : {"days", "placements"})
    if (const auto* a = fr::field(f, key).if_array())
      for (const auto& e : *a)
        (std::string_view(key) == "days" ? r.days : r.placements).push_back(records::AdStatRow::from_value(e));
  const value& est = fr::field(f, "estimate");
  r.daysLive = int_of(est, "daysLive");
  r.budgetDaily = int_of(est, "budgetDaily");
  r.notional = int_of(est, "notional");
  const value& money = fr::field(f, "money");
  r.charged = int_of(money, "charged");
  r.billing = fr::flag(money, "billing");
  return r;
}

// The frame replaces the whole campaign list and the three flags, so a campaign it does not name
// is gone afterwards.
void on_ad_list(Store& s, const value& f) {
  s.ad_campaigns.clear();
  if (const auto* a = fr::field(f, "list").if_array())
    for (const auto& e : *a) s.ad_campaigns.push_back(read_ad_campaign(e));
  s.ads_serving = fr::flag(f, "serving");
  s.ads_self_serve = fr::flag(f, "selfServe");
  s.ads_staff = fr::flag(f, "staff");
  auto weekly = count_of(f, "weekly");
  auto threshold = count_of(f, "threshold");
  // The two numbers are useful only as a pair. If either is missing, the earlier pair is cleared
  // as well, so no stale progress remains.
  if (weekly && threshold)
    s.ads_weekly = std::pair{*weekly, *threshold};
  else
    s.ads_weekly.reset();
  // A frame without a `prices` object leaves the earlier table in place, while an empty object
  // empties it.
  if (const auto* prices = fr::field(f, "prices").if_object()) {
    std::map<std::string, AdPrice> out;
    for (const auto& kv : *prices) {
      AdPrice p;
      p.cents_per_day = int_of(kv.value(), "cents_per_day");
      p.min_days = fr::i64(fr::field(kv.value(), "min_days")).value_or(1);
      p.max_days = fr::i64(fr::field(kv.value(), "max_days")).value_or(30);
      // Entries without a positive daily price are dropped, so ad_prices holds no zero. An entry
      // with only cents_per_day 200 is kept with the range 1 to 30 days.
      if (p.cents_per_day > 0) out[std::string(kv.key())] = p;
    }
    s.ad_prices = std::move(out);
  }
  s.ads_loaded = true;
}

void on_ad_campaign(Store& s, const value& f) {
  AdCampaign c = read_ad_campaign(fr::field(f, "campaign"));
  // `decided` controls only the toast; the campaign is stored either way. Any decided state other
  // than "rejected" gets the approval text.
  if (fr::flag(f, "decided")) {
    const auto lang = texts::lang_of(s.english);
    if (c.state == "rejected") {
      std::string text = c.name;
      // The colon and the reason are added only when a text exists for it, so an unexplained
      // rejection shows just the campaign name.
      if (auto why = texts::ad_rejection_reason(c.reason, lang); !why.empty()) text += ": " + std::string(why);
      s.push_toast(fr::pick(s.english, "Campanha recusada", "Campaign rejected"), std::move(text), std::nullopt, 1);
    } else {
      s.push_toast(fr::pick(s.english, "Campanha aprovada", "Campaign approved"), c.name);
    }
  }
  // This comes last because the move empties `c`, and the toasts above still read its name, state
  // and reason.
  upsert(s.ad_campaigns, std::move(c));
}

void on_ad_pay(Store& s, const value& f) {
  // Cleared before the link is checked, so a refused link also ends the wait that pay_ad started.
  s.ad_paying.reset();
  const std::string url = fr::str_or(f, "url", "");
  if (!browser_url_ok(url)) {
    s.play_sfx(17);
    s.ad_error = "unavailable";
    return;
  }
  // The link is only queued here; this function does not open the browser itself.
  s.account_io.open_urls.push_back(url);
  s.push_toast(fr::pick(s.english, "Pagamento aberto no navegador", "Payment opened in your browser"),
               fr::pick(s.english,
                        "Depois de autorizar o cartão, o Destaque vai para a revisão da equipe. Nada é cobrado "
                        "antes da aprovação.",
                        "Once you authorize your card, the boost goes to the team for review. Nothing is charged "
                        "before it's approved."));
}

void on_ad_failed(Store& s, const value& f) {
  const std::string reason = fr::str_or(f, "reason", "");
  const std::string op = fr::str_or(f, "op", "");
  // A failed refund leaves ad_paying alone, since it says nothing about a payment still being
  // waited for.
  if (op == "ad:pay") s.ad_paying.reset();
  // A failed click drops the sponsored items held, both the single one and those stored by key. It
  // returns before the sound and ad_error, so the user is not told of a failure they did not ask
  // about.
  if (op == "ad:click") {
    s.sponsored.reset();
    s.sponsored_by_key.clear();
    return;
  }
  s.play_sfx(17);
  if (op == "ad:pay" || op == "ad:refund")
    s.push_toast(fr::pick(s.english, "Pagamento do Destaque", "Boost payment"),
                 std::string(texts::ad_error(reason, texts::lang_of(s.english))), std::nullopt, 1);
  // The raw reason code is kept, while the toast above shows its translated text.
  s.ad_error = reason;
}

void on_ad_go(Store& s, const value& f) {
  const value& c = fr::field(f, "community");
  // The id is read apart from the record, so ad_go can still name the community when the record
  // itself cannot be read.
  std::optional<std::string> cid = opt_str(c, "id");
  if (c.is_object()) {
    if (auto rec = records::RelayCommunity::from_value(c); rec && !rec->id.empty()) {
      auto known = [&](const std::vector<records::RelayCommunity>& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.id == rec->id; });
      };
      // Looking in both lists keeps entries unique: a second "ad:go" for the same community adds
      // nothing.
      if (!known(s.frames.communities) && !known(s.frames.directory)) s.frames.directory.push_back(*rec);
    }
  }
  // Set after the directory is filled, so whoever follows the target can already find the
  // community there.
  s.ad_go = AdGoTarget{fr::str_or(f, "kind", ""), fr::str_or(f, "dest", ""), std::move(cid)};
}

}  // namespace

AdCampaign read_ad_campaign(const boost::json::value& v) {
  AdCampaign c;
  if (!v.is_object()) return c;
  c.id = fr::str_or(v, "id", "");
  c.name = fr::str_or(v, "name", "");
  c.objective = fr::str_or(v, "objective", "");
  c.destKind = fr::str_or(v, "destKind", "");
  c.dest = fr::str_or(v, "dest", "");
  c.destName = opt_str(v, "destName");
  c.destOk = fr::flag(v, "destOk");
  c.placements = strings_of(v, "placements");
  c.topics = strings_of(v, "topics");
  c.countries = strings_of(v, "countries");
  c.startAt = int_of(v, "startAt");
  c.endAt = int_of(v, "endAt");
  c.state = fr::str_or(v, "state", "");
  c.reason = fr::str_or(v, "reason", "");
  c.note = fr::str_or(v, "note", "");
  c.budgetDaily = int_of(v, "budgetDaily");
  // Without a `freqCap` number the struct's default of 3 stays.
  if (auto cap = count_of(v, "freqCap")) c.freqCap = static_cast<uint32_t>(*cap & 0xFFFFFFFFu);
  if (const auto* a = fr::field(v, "creatives").if_array())
    for (const auto& e : *a) c.creatives.push_back(records::AdCreative::from_value(e));
  // Both counts stay nullopt when the server omits them, whereas `min` falls back to 50, the
  // struct's own default.
  c.impressions = count_of(v, "impressions");
  c.clicks = count_of(v, "clicks");
  c.min = count_of(v, "min").value_or(50);
  c.updatedAt = int_of(v, "updatedAt");
  c.paid = fr::flag(v, "paid");
  c.region = fr::str_or(v, "region", "");
  c.days = int_of(v, "days");
  c.billing = fr::str_or(v, "billing", "");
  c.order = order_of(fr::field(v, "order"));
  return c;
}

}  // namespace store

// Returns false only for a type with no branch here. A malformed frame of a known type still
// counts as handled, and its missing fields take their defaults.
bool Store::on_ad_frame(std::string_view type, const boost::json::value& frame) {
  if (type == "ad:list") {
    store::on_ad_list(*this, frame);
  } else if (type == "ad:campaign") {
    store::on_ad_campaign(*this, frame);
  } else if (type == "ad:report") {
    const std::string id = fr::str_or(frame, "id", "");
    // The campaign is optional in a report frame. Without the object test, read_ad_campaign would
    // return a default campaign with an empty id and upsert would put it in the list.
    if (const value& c = fr::field(frame, "campaign"); c.is_object())
      store::upsert(ad_campaigns, store::read_ad_campaign(c));
    ad_reports[id] = store::report_of(frame);
  } else if (type == "ad:deleted") {
    const std::string id = fr::str_or(frame, "id", "");
    // The report is erased together with the campaign, so ad_reports keeps nothing for a deleted
    // id.
    std::erase_if(ad_campaigns, [&](const store::AdCampaign& c) { return c.id == id; });
    ad_reports.erase(id);
  } else if (type == "ad:saved") {
    ad_saved_id = store::opt_str(frame, "id");
  } else if (type == "ad:targets") {
    ad_targets = records::AdTargetEvent::read_list(fr::field(frame, "list"));
  } else if (type == "ad:pay") {
    store::on_ad_pay(*this, frame);
  } else if (type == "ad:refunded") {
    // "cancelado" is a protocol value and must stay as it is in both languages; only the toast
    // texts follow `english`. Any other result is announced as a refund.
    if (fr::str_or(frame, "result", "") == "cancelado")
      push_toast(fr::pick(english, "Pagamento cancelado", "Payment canceled"),
                 fr::pick(english, "A autorização do cartão foi desfeita. Nada foi cobrado.",
                          "The card authorization was released. Nothing was charged."));
    else
      push_toast(fr::pick(english, "Reembolso pedido", "Refund requested"),
                 fr::pick(english, "O valor volta para o cartão em alguns dias úteis.",
                          "The amount goes back to your card within a few business days."));
  } else if (type == "ad:failed") {
    store::on_ad_failed(*this, frame);
  } else if (type == "ad:go") {
    store::on_ad_go(*this, frame);
  } else {
    return false;
  }
  return true;
}

// --- messages ---

namespace {
object ad_msg(std::string t) {
  object m;
  m["t"] = std::move(t);
  return m;
}
}  // namespace

bool Store::list_ads() { return send_if_ready(ad_msg("ad:list")); }

// `word` completes the message type, so "get" sends "ad:get". The old error is cleared first so
// that it does not appear to belong to this request.
bool Store::get_ad(std::string_view id, std::string_view word) {
  ad_error.reset();
  object m = ad_msg("ad:" + std::string(word));
  m["id"] = id;
  return send_if_ready(m);
}

bool Store::save_ad_campaign(std::optional<std::string_view> id, const boost::json::value& campaign) {
  ad_error.reset();
  object m = ad_msg("ad:save");
  m["campaign"] = campaign;
  // Without an id the key is left out altogether, not sent empty. The "ad:saved" answer puts its
  // id in ad_saved_id.
  if (id) m["id"] = *id;
  return send_if_ready(m);
}

bool Store::pay_ad(std::string_view id) {
  ad_error.reset();
  // Marks the payment as pending before the message leaves. The "ad:pay" reply clears it, and so
  // does an "ad:failed" whose op is "ad:pay".
  ad_paying = std::string(id);
  object m = ad_msg("ad:pay");
  m["id"] = id;
  return send_if_ready(m);
}

bool Store::refund_ad(std::string_view id) {
  ad_error.reset();
  object m = ad_msg("ad:refund");
  m["id"] = id;
  return send_if_ready(m);
}

// Leaves ad_error alone, unlike the campaign actions above, so asking for a report does not wipe
// an error from one of them.
bool Store::report_ad(std::string_view id) {
  object m = ad_msg("ad:report");
  m["id"] = id;
  return send_if_ready(m);
}

bool Store::list_ad_targets(std::string_view kind, std::string_view q) {
  object m = ad_msg("ad:targets");
  m["kind"] = kind;
  m["q"] = q;
  return send_if_ready(m);
}

bool Store::click_ad(std::string_view token) {
  object m = ad_msg("ad:click");
  m["token"] = token;
  return send_if_ready(m);
}

// --- sponsored items ---

void Store::on_sponsored(const boost::json::value& frame) {
  // Reset first, so a frame with an empty list or an unreadable item removes the old one. Only the
  // first element is used.
  sponsored.reset();
  if (const auto* a = fr::field(frame, "sponsored").if_array(); a && !a->empty())
    sponsored = store::sponsored_from_json((*a)[0]);
}

void Store::read_sponsored(std::string_view key, const boost::json::value& page) {
  // Only a first page decides the item for its key. Later pages return here, because otherwise a
  // page without one would erase what the first page stored.
  if (!fr::flag(page, "first")) return;
  if (auto item = store::sponsored_from_json(fr::field(page, "sponsored")))
    sponsored_by_key[std::string(key)] = std::move(*item);
  else
    sponsored_by_key.erase(std::string(key));
}

// --- the ad image ---

void Store::upload_ad_image(const std::string& path) {
  auto& u = uploads;
  // One ad image goes up at a time; a second call during an upload is ignored without a notice.
  if (u.ad_image_uploading) return;
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  // A file whose size cannot be read counts as 0 bytes and is refused below as "invalid", just
  // like an empty one.
  const uint64_t size = ec ? 0 : static_cast<uint64_t>(n);
  u.ad_image_uploading = true;
  u.ad_image_pending.reset();
  // The limit is inclusive: 2,097,152 bytes pass and 2,097,153 do not.
  if (size < 1 || size > store::kAdImageMax) return notify_ad_upload_failed("invalid");
  if (gateway_state != GatewayState::ready) return notify_ad_upload_failed("offline");
  // The type and the file name are fixed, whatever the path ends in. The id inside the record and
  // the one given to start_upload are two separate draws.
  store::PendingUpload rec{"@adimg", store::uuid_v4(*random_), path, "", "image/jpeg", std::nullopt,
                           clock_->now(), "ad.jpg", size};
  start_upload(store::uuid_v4(*random_), rec);
}

}  // namespace zuna
