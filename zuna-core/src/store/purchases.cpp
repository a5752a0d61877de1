// Replies to purchase and creator requests: pages opened in the system browser (with the
// hand-off the next purchase state confirms), refusals, refunds and the creator dashboard.
//
// Decision: the hand-off is kept twice on purpose — the marketplace's (kind, ref) that the
// purchase state confirms and the store's return record whose start time the window-focus
// step reads; both are set together and cleared together.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/browser_url.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::value;

// Body of the toast shown when hand_off returns false for a checkout, a creator sign-up or the
// portal page.
constexpr std::string_view kNoAnswerPt = "O pagamento não respondeu agora. Tente de novo daqui a pouco.";
constexpr std::string_view kNoAnswerEn = "Checkout didn't respond. Try again in a bit.";

std::string text_of(const value& frame, std::string_view key) { return fr::str_or(frame, key, ""); }

// Opens the page when its address may be opened; false otherwise.
bool hand_off(Store& s, const value& frame, std::string kind, std::string ref) {
  const std::string url = text_of(frame, "url");
  // The address is checked before anything is written, so a refused page leaves both hand-off
  // records, the request queue and the toasts as they were, and the caller shows its own failure
  // toast.
  if (!store::browser_url_ok(url)) return false;
  // Copies kind and ref, because the next statement moves them. In the other order
  // pending_checkout would be built from moved-from strings.
  s.account_io.market.pending_checkout = {kind, ref};
  s.purchases.pending_return = PurchaseReturn{std::move(kind), std::move(ref), s.clock().now()};
  // Only queues the request: the true returned below means the address was accepted, not that a
  // page has appeared.
  s.desktop_requests.push_back(DesktopRequest{3, url});
  s.push_toast(fr::pick(s.english, "Abrimos no navegador", "Opened in your browser"),
               fr::pick(s.english, "Termine por lá. Quando voltar, o Tavro Fanu confere sozinho.",
                        "Finish there. When you come back, Tavro Fanu checks on its own."));
  return true;
}

// T needs a static from_value. Elements are not filtered, so an array of three gives three
// entries; a field that is not an array gives an empty list.
template <typename T>
std::vector<T> list_of(const value& frame, std::string_view key) {
  std::vector<T> out;
  if (const auto* a = fr::field(frame, key).if_array())
    for (const auto& v : *a) out.push_back(T::from_value(v));
  return out;
}

}  // namespace

// Returns true once the frame type is recognised, even when the branch ends in a failure toast;
// false means that the type is not one of these and no state was touched.
bool Store::on_purchase_frame(std::string_view t, const boost::json::value& frame) {
  auto& market = account_io.market;
  const bool en = english;
  if (t == "fanu:state") {
    store::apply_purchases(*this, frame);
  } else if (t == "fanu:checkout" || t == "creator:onboard") {
    // Cleared before hand_off runs, so that both an opened and a refused page release the busy
    // mark.
    market.busy.reset();
    const bool checkout = t == "fanu:checkout";
    // A checkout names its own kind and ref. A creator sign-up has neither, so it is recorded as
    // kind "creator" with an empty ref.
    if (!hand_off(*this, frame, checkout ? text_of(frame, "kind") : "creator", checkout ? text_of(frame, "ref") : ""))
      push_toast(fr::pick(en, "Não deu para abrir o pagamento", "Couldn't open checkout"),
                 fr::pick(en, kNoAnswerPt, kNoAnswerEn), std::nullopt, 1);
  } else if (t == "fanu:portal") {
    market.busy.reset();
    if (!hand_off(*this, frame, "portal", ""))
      push_toast(fr::pick(en, "Não deu para abrir suas compras", "Couldn't open your purchases"),
                 fr::pick(en, kNoAnswerPt, kNoAnswerEn), std::nullopt, 1);
  } else if (t == "fanu:failed") {
    // Only the busy mark is released here; a hand-off recorded by an earlier frame stays in place.
    market.busy.reset();
    play_sfx(17);
    // The op only selects the title, and one that matches none of the three cases gets the
    // checkout title. The body comes from the reason.
    const std::string op = text_of(frame, "op");
    std::string title = op == "creator:onboard" ? fr::pick(en, "Não deu para abrir o cadastro", "Couldn't open the sign-up")
                        : op == "fanu:refund"   ? fr::pick(en, "Não deu para reembolsar", "Couldn't refund")
                        : op == "fanu:manage"   ? fr::pick(en, "Não deu para abrir suas compras", "Couldn't open your purchases")
                                                : fr::pick(en, "Não deu para abrir o pagamento", "Couldn't open checkout");
    push_toast(std::move(title), std::string(texts::purchase_error(text_of(frame, "reason"), texts::lang_of(en))),
               std::nullopt, 1);
  } else if (t == "fanu:denied") {
    play_sfx(17);
    // For a ticket, ref is an event's key in known_events, and the room to lock is that event's
    // linked channel. An unknown event, or one with no channel, locks nothing, but the toast still
    // appears.
    if (text_of(frame, "kind") == "event_ticket") {
      // The event's room stays locked until a ticket (a new purchase state) opens it.
      if (auto ev = known_events.find(text_of(frame, "ref")); ev != known_events.end() && ev->second.link_channel)
        purchases.locked_rooms.insert(*ev->second.link_channel);
      push_toast(fr::pick(en, "Sala com ingresso agora", "Ticketed room right now"),
                 fr::pick(en, "Um evento com ingresso está usando esta sala. Compre o ingresso na página do evento.",
                          "A ticketed event is using this room. Get a ticket on the event page."));
    } else {
      // Here ref goes straight into both sets, with no lookup in between.
      subscription_required.insert(text_of(frame, "ref"));
      purchases.locked_rooms.insert(text_of(frame, "ref"));
      push_toast(fr::pick(en, "Sala para assinantes", "Subscribers' room"),
                 fr::pick(en, "Assine a comunidade para entrar nas salas.", "Subscribe to the community to join its rooms."));
    }
  } else if (t == "fanu:refunded") {
    market.busy.reset();
    const std::string kind = text_of(frame, "kind"), ref = text_of(frame, "ref");
    auto& list = market.entitlements;
    // Kind and ref must both match, so another kind with the same ref survives. Dropping the entry
    // here ends access locally without waiting for a new purchase state.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.kind == kind && e.ref == ref; }),
               list.end());
    push_toast(fr::pick(en, "Reembolso pedido", "Refund requested"),
               fr::pick(en, "O valor volta para o mesmo cartão em alguns dias úteis, e o acesso termina agora.",
                        "The money goes back to the same card in a few business days, and access ends now."));
  } else if (t == "creator:dashboard") {
    // Replaces the whole dashboard. creator_from_json gets the full frame because entitlements and
    // locked sit beside the "creator" object, not inside it.
    creator_dashboard = store::CreatorDashboard{store::creator_from_json(frame),
                                                list_of<records::PaidCommunity>(frame, "communities"),
                                                list_of<records::TicketEvent>(frame, "events")};
    // The reply carries the creator record too: the dashboard's status follows it.
    if (const auto* c = frame.is_object() ? frame.as_object().if_contains("creator") : nullptr; c && c->is_object()) {
      // Runs only when the frame really has a creator object: without one, creator_from_json
      // yields the state "none" with both flags false, which would overwrite the known status.
      const store::CreatorState& cs = creator_dashboard.creator;
      market.creator = store::Creator{cs.state, cs.on, cs.payouts};
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace zuna
