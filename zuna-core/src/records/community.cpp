/*
 * Reads JSON objects into the community records through static tables. Each `json_spec` ties
 * members to their keys and to a mode for how a missing key is treated, and the shared record
 * reader works from that table. `RelayCommunity` holds lists of the smaller records, so tightening
 * one of the small tables also changes which communities can be read. The `from_value` methods log
 * a failure and hand it back, while `read_items` drops failures and returns whatever could be
 * read.
 */
#include "zuna-core/src/records/community.hpp"

namespace zuna::records {

// The members held in `std::optional` (`limit`, `cat`) take `Key::optional` and the plain ones
// take `required` or `defaulted`. Keep the mode and the member type in step when adding a key.
const json::Spec<RelayChannel>& RelayChannel::json_spec() {
  using C = RelayChannel;
  // Table and spec are function-local statics: C++ builds them once, on the first call, even with
  // concurrent callers, and the returned reference stays valid for the rest of the program.
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::required),
      json::field<&C::name>("name", Key::required),
      json::field<&C::kind>("kind", Key::required),
      json::field<&C::limit>("limit", Key::optional),
      json::field<&C::topic>("topic", Key::defaulted),
      json::field<&C::slow>("slow", Key::defaulted),
      json::field<&C::cat>("cat", Key::optional),
      json::field<&C::emoji>("emoji", Key::defaulted),
  };
  // This name is the one `note_failure` prints when a read of this record fails.
  static const json::Spec<C> s{"RelayChannel", f};
  return s;
}
// For a channel read on its own. Channels nested in a community go through `json_spec` and not
// through here, so a check added in this function would not reach them.
Result<RelayChannel> RelayChannel::from_value(const Value& v) { return read_logged<RelayChannel>(v); }

const json::Spec<RelayCategory>& RelayCategory::json_spec() {
  using C = RelayCategory;
  // Only `emoji` may be left out; a category without an id or a name fails.
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::required),
      json::field<&C::name>("name", Key::required),
      json::field<&C::emoji>("emoji", Key::defaulted),
  };
  static const json::Spec<C> s{"RelayCategory", f};
  return s;
}
Result<RelayCategory> RelayCategory::from_value(const Value& v) { return read_logged<RelayCategory>(v); }

// All three keys are required, so one emoji lacking `file` fails, and with it the community that
// lists it.
const json::Spec<CEmoji>& CEmoji::json_spec() {
  using C = CEmoji;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::required),
      json::field<&C::name>("name", Key::required),
      json::field<&C::file>("file", Key::required),
  };
  static const json::Spec<C> s{"CEmoji", f};
  return s;
}
Result<CEmoji> CEmoji::from_value(const Value& v) { return read_logged<CEmoji>(v); }

// An id and a name are enough: such a role reads with an empty `color` and no `perms`.
const json::Spec<RoleDef>& RoleDef::json_spec() {
  using C = RoleDef;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::required),
      json::field<&C::name>("name", Key::required),
      json::field<&C::color>("color", Key::defaulted),
      json::field<&C::perms>("perms", Key::defaulted),
  };
  static const json::Spec<C> s{"RoleDef", f};
  return s;
}
Result<RoleDef> RoleDef::from_value(const Value& v) { return read_logged<RoleDef>(v); }

// Of all these keys only `id` and `name` are required, so a sparse community object still reads,
// with the remaining members empty or at their defaults.
const json::Spec<RelayCommunity>& RelayCommunity::json_spec() {
  using C = RelayCommunity;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::required),
      json::field<&C::name>("name", Key::required),
      json::field<&C::tagline>("tagline", Key::defaulted),
      json::field<&C::photo>("photo", Key::defaulted),
      json::field<&C::owner>("owner", Key::defaulted),
      json::field<&C::members>("members", Key::defaulted),
      json::field<&C::memberCount>("memberCount", Key::optional),
      json::field<&C::joined>("joined", Key::optional),
      json::field<&C::invite>("invite", Key::optional),
      json::field<&C::public_>("public", Key::optional),
      json::field<&C::channels>("channels", Key::defaulted),
      json::field<&C::icon>("icon", Key::defaulted),
      json::field<&C::coverFrame>("coverFrame", Key::defaulted),
      json::field<&C::iconFrame>("iconFrame", Key::defaulted),
      json::field<&C::accent>("accent", Key::defaulted),
      json::field<&C::listed>("listed", Key::optional),
      json::field<&C::categories>("categories", Key::defaulted),
      json::field<&C::welcome>("welcome", Key::defaulted),
      json::field<&C::rulesChannel>("rulesChannel", Key::optional),
      json::field<&C::landing>("landing", Key::optional),
      json::field<&C::notify>("notify", Key::defaulted),
      json::field<&C::membersInvite>("membersInvite", Key::optional),
      json::field<&C::gate>("gate", Key::defaulted),
      json::field<&C::slowDefault>("slowDefault", Key::defaulted),
      json::field<&C::vanity>("vanity", Key::defaulted),
      json::field<&C::rules>("rules", Key::defaulted),
      json::field<&C::rulesAccept>("rulesAccept", Key::defaulted),
      json::field<&C::rulesAt>("rulesAt", Key::defaulted),
      json::field<&C::rulesAccepted>("rulesAccepted", Key::optional),
      json::field<&C::roles>("roles", Key::defaulted),
      json::field<&C::timeouts>("timeouts", Key::defaulted),
      json::field<&C::adult>("adult", Key::defaulted),
      json::field<&C::ai>("ai", Key::optional),
      json::field<&C::topic>("topic", Key::defaulted),
      json::field<&C::country>("country", Key::defaulted),
      json::field<&C::access>("access", Key::defaulted),
      json::field<&C::priceCents>("priceCents", Key::optional),
      json::field<&C::google>("google", Key::optional),
      json::field<&C::online>("online", Key::optional),
      json::field<&C::calls>("calls", Key::optional),
      json::field<&C::requested>("requested", Key::optional),
      json::field<&C::nextEvent>("nextEvent", Key::optional),
      json::field<&C::customRoles>("customRoles", Key::defaulted),
      json::field<&C::memberRoles>("memberRoles", Key::defaulted),
      json::field<&C::emojis>("emojis", Key::defaulted),
      json::field<&C::sidebar>("sidebar", Key::defaulted),
      json::field<&C::banner>("banner", Key::optional),
      json::field<&C::joinMsg>("joinMsg", Key::defaulted),
      json::field<&C::joinText>("joinText", Key::defaulted),
  };
  // Counts the rows of the table, not the members of the struct. Adding or removing a row stops
  // the build until the number is changed too, but a new member without a row still compiles and
  // just keeps its default, so add both together.
  static_assert(std::size(f) == 49);
  static const json::Spec<C> s{"RelayCommunity", f};
  return s;
}

Result<RelayCommunity> RelayCommunity::from_value(const Value& v) {
  return read_logged<RelayCommunity>(v);
}

// Failure of one item costs only that item: three communities with a broken second one give the
// first and the third, in that order, and one debug line for the second.
std::vector<RelayCommunity> RelayCommunity::read_items(const Value& v) {
  // Returns before the list reader is called, so a missing or null list leaves no log entry.
  if (!v.is_array()) return {};
  auto r = read_list_skipping<RelayCommunity>(v);
  // A failure of the list as a whole has been logged by `read_list_skipping`; callers see it as an
  // empty vector and cannot tell it from a list without items.
  return r ? std::move(*r) : std::vector<RelayCommunity>{};
}

}  // namespace zuna::records
