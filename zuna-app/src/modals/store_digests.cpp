/*
 * Folds what an open settings, profile or community modal shows into one number, so its overlay
 * can compare two numbers instead of drawing again. Each of the three public functions picks the
 * page, person or tab being shown, then passes one ui::Digest through small add_ helpers that feed
 * it field by field. Optional values are mostly preceded by a presence flag and lists by their
 * size. The functions change nothing in Core. An empty result stands for content too wide to list,
 * and the modal then counts every Store change as its own.
 */
#include "zuna-app/src/modals/store_digests.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/privacy.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/comunidade_frames.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::modals {

namespace {

// The flag goes in before the text, so an absent value and a present but empty string are fed
// differently: the first gives false alone, the second gives true and then "".
void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

// Feeds the float's 32 bits instead of a rounded number, so the smallest change counts. Bits are
// stricter than ==: 0.f and -0.f compare equal but feed different values, which costs at most one
// extra frame.
void add_float(ui::Digest& d, float f) { d.add(std::bit_cast<uint32_t>(f)); }

void add_framing(ui::Digest& d, const json::Framing& f) {
  add_float(d, f.x);
  add_float(d, f.y);
  add_float(d, f.z);
}

// Takes a person as a card shows them. The activity's fields follow their own presence flag, so an
// activity that ends moves the digest through the flag even though its fields are no longer fed.
void add_card(ui::Digest& d, const store::UserCard& c) {
  d.add(std::string_view(c.id)).add(std::string_view(c.name)).add(std::string_view(c.tone));
  add_optional(d, c.photo);
  add_optional(d, c.building);
  add_framing(d, c.frame);
  d.add(c.online).add(c.activity.has_value());
  if (c.activity) {
    d.add(std::string_view(c.activity->app)).add(std::string_view(c.activity->state)).add(c.activity->since);
    add_optional(d, c.activity->label);
  }
}

// Shared by a profile's list of communities and by its highlight, so a field added here counts in
// both places.
void add_community_card(ui::Digest& d, const store::CommunityCard& c) {
  d.add(std::string_view(c.id)).add(std::string_view(c.name)).add(std::string_view(c.photo)).add(std::string_view(c.icon));
  add_framing(d, c.cover_frame);
  add_framing(d, c.icon_frame);
  d.add(c.members).add(c.joined).add(c.hidden);
}

// Accepts null for a card that is not cached: false goes in and nothing else. When the card
// arrives the flag turns true, which is enough to move the digest even if its texts are empty.
void add_profile_card(ui::Digest& d, const store::ProfileCard* c) {
  d.add(c != nullptr);
  if (!c) return;
  d.add(std::string_view(c->id)).add(c->self).add(c->hidden).add(c->limited);
  d.add(std::string_view(c->bio)).add(std::string_view(c->banner)).add(std::string_view(c->intro));
  add_framing(d, c->banner_frame);
  // The count goes in before the entries, here and for the lists below. It marks where one list
  // ends and the next field begins, so a text cannot pass from the end of one list to the start of
  // what follows unnoticed.
  d.add(c->links.size());
  for (const auto& l : c->links) d.add(std::string_view(l.kind)).add(std::string_view(l.url));
  d.add(c->highlight.has_value());
  if (const auto& h = c->highlight) {
    d.add(std::string_view(h->kind)).add(std::string_view(h->id)).add(std::string_view(h->title));
    d.add(std::string_view(h->text)).add(std::string_view(h->cover)).add(std::string_view(h->cta)).add(h->missing);
    add_optional(d, h->url);
    add_community_card(d, h->community);
  }
  d.add(c->communities.size());
  for (const auto& cc : c->communities) add_community_card(d, cc);
  d.add(c->communities_off).add(c->google).add(c->google_ok).add(c->earned.size());
  for (const auto& e : c->earned) d.add(std::string_view(e));
}

void add_repo(ui::Digest& d, const records::Repo& r) {
  d.add(std::string_view(r.nome)).add(std::string_view(r.url)).add(std::string_view(r.descricao)).add(r.estrelas);
  add_optional(d, r.linguagem);
  add_optional(d, r.imagem);
  d.add(r.fork);
}

// Used for the GitHub record inside a rankings summary. The account's own connection has a
// different shape and goes through add_my_github, which shares add_repo with this one.
void add_github(ui::Digest& d, const std::optional<records::Github>& g) {
  d.add(g.has_value());
  if (!g) return;
  d.add(std::string_view(g->login)).add(std::string_view(g->url)).add(g->repos.size());
  add_optional(d, g->avatar_url);
  for (const auto& r : g->repos) add_repo(d, r);
}

// Three levels can be missing separately: the whole record, the linked login and the repository
// list. A list not there yet feeds false, while an empty one feeds true and then 0, so the two can
// be drawn differently.
void add_my_github(ui::Digest& d, const std::optional<ranking::MyGithub>& g) {
  d.add(g.has_value());
  if (!g) return;
  d.add(g->ligado.has_value());
  if (g->ligado) {
    d.add(std::string_view(g->ligado->login));
    add_optional(d, g->ligado->avatar_url);
  }
  d.add(g->oauth).add(std::string_view(g->conectar_url)).add(g->limite).add(g->repos.has_value());
  if (g->repos) {
    d.add(g->repos->size());
    for (const auto& r : *g->repos) add_repo(d, r);
  }
  d.add(g->destaques.size());
  for (const auto& r : g->destaques) add_repo(d, r);
}

// The Profile page: the identity row, the photo and its picker, the bio and the cover, the
// showcase (the own card, the highlight's projects, the GitHub card) and the payments.
void add_profile_page(ui::Digest& d, const Store& st) {
  d.add(st.me.has_value());
  if (st.me) {
    d.add(std::string_view(st.me->id)).add(std::string_view(st.me->name));
    add_optional(d, st.me->photo);
    add_optional(d, st.me->building);
    // The frame comes from the person's card, as st.user() gives it, and not from st.me, so a
    // photo that is moved within its circle counts even when its address stays the same.
    add_framing(d, st.user(st.me->id).frame);
  }
  d.add(st.uploads.avatar_busy);
  add_optional(d, st.uploads.profile_kind);
  add_optional(d, st.uploads.profile_result);
  d.add(st.profile_saved_at.has_value());
  // The instant goes in besides the flag, because a second save while the first is still recorded
  // leaves the flag true and moves just the time.
  if (st.profile_saved_at) d.add(st.profile_saved_at->time_since_epoch().count());
  // Nothing is fed here without an account. settings_store_digest has already taken
  // account.has_value(), so signing in or out still shows.
  if (const auto& a = st.account.account) {
    d.add(std::string_view(a->profile.bio)).add(std::string_view(a->profile.banner)).add(a->minor);
  }
  const std::string me = st.my_id();
  add_profile_card(d, st.profile_of_cached(me));
  // Just the GitHub part of the summary is drawn on this page, so the rest of it is left out. The
  // person's profile modal takes it whole through add_ranking_profile.
  if (auto sum = profile_summary(st, me)) {
    d.add(true);
    add_github(d, sum->first.github);
  } else {
    d.add(false);
  }
  add_my_github(d, st.ranking_state.github);
  d.add(st.ranking_state.github_busy);
  if (auto it = st.project_lists.find("mine"); it != st.project_lists.end()) {
    d.add(it->second.size());
    for (const store::ProjectSummary& p : it->second)
      d.add(std::string_view(p.id)).add(std::string_view(p.name)).add(std::string_view(p.visibility))
          .add(std::string_view(p.role));
  }
  const store::Market& market = st.account_io.market;
  d.add(market.on).add(market.creator.on);
  add_optional(d, market.busy);
  d.add(market.entitlements.size());
  for (const auto& e : market.entitlements) {
    d.add(std::string_view(e.kind)).add(std::string_view(e.ref));
    // The title is worked out from the Store rather than kept in the entitlement, so it is fed as
    // computed: it can change while kind and ref stay the same.
    d.add(std::string_view(purchase_title(st, e.kind, e.ref)));
  }
}

// Takes Core and not just the Store, because the microphone level, the talking flag and the audio
// error live in the media snapshot beside it.
void add_voice_page(ui::Digest& d, const Core& k) {
  const Store& st = *k.store;
  const Prefs& p = st.prefs;
  add_optional(d, p.input_device);
  add_optional(d, p.output_device);
  add_optional(d, p.camera);
  d.add(uint8_t(p.noise)).add(p.noise_max).add(p.push_to_talk).add(std::string_view(p.ptt_key));
  d.add(p.echo_cancel).add(p.direct_calls).add(p.mirror_camera).add(p.overlay);
  d.add(std::string_view(p.overlay_corner)).add(p.overlay_speakers_only);
  d.add(st.in_voice()).add(st.mic_test);
  // My level as lit bars, its hint and whether I talk; the microphone's error.
  const float level = std::clamp(k.media.mic_level, 0.f, 1.f);
  // The raw level would move the digest at nearly every step, so it goes in as drawn. The bars
  // alone are not enough: levels 0.01 and 0.022 both light 0 of 20 bars (0.2 and 0.44 round to 0),
  // but the first is under 0.02 and shows the "talk" hint while the second does not.
  d.add(lit_bars(k.media.mic_level)).add(level < 0.02f).add(k.media.speaking);
  add_optional(d, k.media.audio_error);
  // The device fields name the listed devices: a listing's answer notifies Core alone.
  d.add(device_lists().listings).add(device_lists().listing);
}

void add_privacy_page(ui::Digest& d, const Store& st) {
  if (const auto& a = st.account.account) {
    d.add(std::string_view(a->mode)).add(a->minor).add(a->is_adult()).add(std::string_view(a->verify.state));
    d.add(a->locked.size());
    for (const auto& l : a->locked) d.add(std::string_view(l));
    // The choices and switches are read by key through the account helpers, so what goes in is the
    // answer for that key, not the raw stored setting. A new row on the page needs its key in one
    // of these two lists.
    for (std::string_view key : {"dm_from", "calls_from"}) d.add(std::string_view(account_choice(st, key)));
    for (std::string_view key : {"discoverable", "blur_strangers", "show_activity", "show_call", "show_hours"})
      d.add(account_setting_on(st, key));
  }
  // The ranking-visibility block.
  const auto& pref = st.ranking_state.pref;
  d.add(pref.has_value()).add(st.ranking_state.prefs_busy);
  if (pref) {
    d.add(pref->aparecer_nos_rankings).add(pref->mostrar_criacoes).add(pref->pode_mudar);
    // Flag and value together keep three states apart: unset feeds false, false; off feeds true,
    // false; on feeds true, true.
    d.add(pref->mostrar_github.has_value()).add(pref->mostrar_github.value_or(false));
    add_optional(d, pref->nome_no_ranking);
    add_optional(d, pref->foto_no_ranking);
  }
  // The blocked list with each person's photo and name.
  d.add(st.frames.blocked.size());
  // The ids are in the Store's blocked list, but names and photos come from each person's card, so
  // a blocked person who changes their photo also moves this page.
  for (const std::string& id : st.frames.blocked) {
    const store::UserCard c = st.user(id);
    d.add(std::string_view(id)).add(std::string_view(c.name));
    add_optional(d, c.photo);
  }
}

// Covers the username, the masked e-mail, the signed-in devices, the username check and the
// referral pair. Whether an account exists at all is fed by settings_store_digest before this
// runs.
void add_account_page(ui::Digest& d, const Store& st) {
  const account::AccountState& acc = st.account;
  if (acc.account) d.add(std::string_view(acc.account->id)).add(std::string_view(acc.account->username.value_or("")));
  d.add(acc.account_info.has_value());
  if (acc.account_info) {
    d.add(std::string_view(acc.account_info->email_mascarado)).add(acc.account_info->aparelhos.size());
    for (const records::Aparelho& a : acc.account_info->aparelhos) {
      d.add(std::string_view(a.id)).add(std::string_view(a.nome)).add(a.atual);
      add_optional(d, a.visto_em);
    }
  }
  add_optional(d, acc.username_check);
  d.add(std::string_view(acc.username_draft)).add(acc.username_change.has_value());
  // Gives three cases: no change in progress (false), a change without a status (true, false) and
  // a change with one (true, true, text).
  if (acc.username_change) add_optional(d, acc.username_change->status);
  d.add(st.frames.referral.has_value());
  if (st.frames.referral) d.add(st.frames.referral->first).add(st.frames.referral->second);
}

// Takes a project as the profile's projects section draws it, owner card included, so a change of
// the owner's name, photo or activity moves the digest of each project listed.
void add_project(ui::Digest& d, const store::ProjectSummary& p) {
  d.add(std::string_view(p.id)).add(std::string_view(p.name)).add(std::string_view(p.description));
  d.add(std::string_view(p.cover.key));
  add_optional(d, p.cover.url);
  d.add(std::string_view(p.visibility)).add(std::string_view(p.role));
  add_card(d, p.owner);
  d.add(p.community.has_value());
  if (p.community) d.add(std::string_view(p.community->first)).add(std::string_view(p.community->second));
  d.add(p.reactions).add(p.score).add(p.pos);
}

void add_ranking_profile(ui::Digest& d, const std::optional<std::pair<ranking::Profile, bool>>& sum) {
  d.add(sum.has_value());
  if (!sum) return;
  const ranking::Profile& p = sum->first;
  // The pair's bool goes in along with the profile, so the digest moves when that mark alone
  // changes.
  d.add(sum->second).add(std::string_view(p.sub)).add(p.propria).add(p.privado).add(p.criacoes.size());
  add_github(d, p.github);
  for (const records::Creation& c : p.criacoes) {
    d.add(std::string_view(c.tipo)).add(std::string_view(c.id)).add(std::string_view(c.titulo)).add(std::string_view(c.url));
    add_optional(d, c.imagem);
  }
}

// One shape serves both members and bans. The timeout is fed as flag and value, so no timeout
// (false, 0) differs from a timeout stored as 0 (true, 0).
void add_member(ui::Digest& d, const store::CommunityMember& m) {
  d.add(std::string_view(m.id)).add(std::string_view(m.name)).add(std::string_view(m.role));
  add_optional(d, m.username);
  add_optional(d, m.photo);
  d.add(m.online).add(m.joinedAt).add(m.timeoutUntil.has_value()).add(m.timeoutUntil.value_or(0));
  d.add(std::string_view(m.byName)).add(m.at).add(std::string_view(m.reason));
}

void add_invite(ui::Digest& d, const store::Invite& i) {
  d.add(std::string_view(i.code)).add(std::string_view(i.by)).add(std::string_view(i.byName)).add(i.createdAt);
  d.add(i.expiresAt.has_value()).add(i.expiresAt.value_or(0)).add(i.maxUses.has_value()).add(i.maxUses.value_or(0));
  d.add(i.uses);
}

// A community's member or ban list, with the people card a row falls back on for its name and
// photo.
void add_member_list(ui::Digest& d, const Store& st, const std::map<std::string, std::vector<store::CommunityMember>>& lists,
                     const std::string& id) {
  const auto it = lists.find(id);
  d.add(it != lists.end());
  if (it == lists.end()) return;
  d.add(it->second.size());
  for (const store::CommunityMember& m : it->second) {
    add_member(d, m);
    // The card is added just for rows that need it. A member with both a name and a photo is not
    // affected by later changes to their card, which keeps a long list from drawing again for
    // them.
    if (m.name.empty() || !m.photo) {
      const store::UserCard c = st.user(m.id);
      d.add(std::string_view(c.name));
      add_optional(d, c.photo);
    }
  }
}

void add_members_tab(ui::Digest& d, const Store& st, const std::string& id) {
  add_member_list(d, st, st.community_members, id);
  add_member_list(d, st, st.community_bans, id);
  const auto next = st.members_next.find(id);
  // With no entry for this community it feeds false and 0. The flag tells that apart from an entry
  // whose value happens to be 0.
  d.add(next != st.members_next.end()).add(next != st.members_next.end() ? next->second : 0);
  // The join requests and their count.
  if (auto it = st.join_request_lists.find(id); it != st.join_request_lists.end()) {
    d.add(it->second.size());
    for (const records::CommunityListRow& r : it->second) {
      d.add(std::string_view(r.id)).add(std::string_view(r.name)).add(std::string_view(r.role)).add(r.online);
      add_optional(d, r.username);
      add_optional(d, r.photo);
      d.add(r.joinedAt).add(r.timeoutUntil.value_or(0)).add(std::string_view(r.byName)).add(r.at)
          .add(std::string_view(r.reason));
    }
  }
  // The count is kept in the Store apart from the list and can move without it, so it is taken
  // even when no list is loaded. A missing count is fed as 0.
  const auto count = st.join_request_counts.find(id);
  d.add(count != st.join_request_counts.end() ? count->second : uint32_t(0));
}

void add_invites_tab(ui::Digest& d, const Store& st, const std::string& id) {
  if (auto it = st.community_invites.find(id); it != st.community_invites.end()) {
    d.add(it->second.size());
    for (const store::Invite& i : it->second) add_invite(d, i);
  }
  // A fresh invite of mine is copied and highlighted by the render that first finds it.
  d.add(st.last_invite.has_value());
  if (const auto& l = st.last_invite) {
    // The instant goes in with the invite, so a new announcement counts even if the invite's own
    // fields repeat. It is not filtered by community: an invite made for another one costs at most
    // a spare frame.
    d.add(std::string_view(l->community)).add(l->at.time_since_epoch().count());
    add_invite(d, l->invite);
  }
}

// The one community upload (a cover, an icon, an emoji) as its buttons and rows show it.
void add_community_upload(ui::Digest& d, const Store& st) {
  // The Store holds a single upload record, taken here whichever community it belongs to. Its
  // community id is part of the digest, so an upload that passes from one to another is seen.
  const auto& u = st.uploads.community_upload;
  d.add(u.has_value());
  if (u) d.add(std::string_view(u->community)).add(std::string_view(u->field));
  add_optional(d, st.uploads.community_emoji_name);
  add_optional(d, st.uploads.community_upload_url);
}

}  // namespace

// Returns a value for every page, unlike the two functions below. A page that comes to read more
// than its case lists needs the field added there, or it stays as drawn.
std::optional<uint64_t> settings_store_digest(const Modal::Settings& m, const Core& k) {
  const Store& st = *k.store;
  // The page is the one really drawn, after shown_page has applied the developer switch to the
  // asked one. Taking m.page directly could digest the fields of a page that is not on screen.
  const uint8_t page = shown_page(m.page, developer_switch());
  ui::Digest d;
  d.add(page).add(st.english);
  d.add(uint8_t(st.account.session_state)).add(st.account.account.has_value());
  switch (page) {
    case 0: add_profile_page(d, st); break;
    case 1: add_voice_page(d, k); break;
    case 2: {
      const Prefs& p = st.prefs;
      d.add(p.sounds).add(p.send_sound).add(p.lobby_music).add(p.notify);
      add_float(d, p.sfx_volume);
      add_float(d, p.music_volume);
      break;
    }
    case 3:
      d.add(uint8_t(st.gateway_state)).add(st.frames.online).add(std::string_view(st.gateway_url));
      d.add(std::string_view(st.my_id()));
      break;
    case 4: add_account_page(d, st); break;
    case 5: add_privacy_page(d, st); break;
    // Takes page 6 and any other number without a case of its own, so a new page needs its own
    // case before its fields count.
    default: d.add(st.prefs.reduce_motion); break;
  }
  // The Connection and App pages' new-version rows.
  if (page == 3 || page == 6) {
    d.add(st.version_notice.has_value());
    if (st.version_notice) d.add(std::string_view(st.version_notice->version)).add(std::string_view(st.version_notice->address));
  }
  return d.h;
}

std::optional<uint64_t> profile_store_digest(const Modal::Profile& m, const Core& k) {
  const Store& st = *k.store;
  const std::string& user = m.user;
  // A pet's card and picture are the pets module's drawing of the whole pet record: every change.
  if (auto it = st.pet_homes.find(user); it != st.pet_homes.end() && !it->second.hidden) return std::nullopt;
  // Reached when the person has no pet home, or has one that is hidden. A pet that becomes visible
  // turns the result into none at the next call.
  ui::Digest d;
  d.add(std::string_view(user)).add(st.english).add(profile_is_wide(st, user));
  d.add(std::string_view(st.my_id())).add(uint8_t(st.account.session_state)).add(st.account.account.has_value());
  if (const auto& a = st.account.account)
    d.add(std::string_view(a->id)).add(std::string_view(a->profile.bio)).add(std::string_view(a->profile.banner));
  add_card(d, st.user(user));
  const bool present = st.is_present(user);
  d.add(present);
  // The rankings name is looked up just for someone who is not present. The flag fed before it
  // makes the digest move when they appear, even if the name is not read any more.
  if (!present) add_optional(d, st.ranking_name_of(user));
  add_profile_card(d, st.profile_of_cached(user));
  add_ranking_profile(d, profile_summary(st, user));
  add_my_github(d, st.ranking_state.github);
  d.add(st.ranking_state.github_busy);
  add_optional(d, st.user_profile_text(user));
  // The older highlights of the person's live record.
  const records::LiveUser* live = nullptr;
  // The presence record wins over the known-users one. The pointer refers into the Store's own
  // maps and is used within this call, so no record is copied.
  if (auto it = st.frames.presence.find(user); it != st.frames.presence.end()) live = &it->second;
  else if (auto kt = st.frames.known_users.find(user); kt != st.frames.known_users.end()) live = &kt->second;
  d.add(live != nullptr);
  if (live) {
    d.add(live->highlights.size());
    for (const records::Highlight& h : live->highlights)
      d.add(std::string_view(h.tipo)).add(std::string_view(h.titulo)).add(std::string_view(h.url));
  }
  // The activity block, or the communities in common.
  if (auto it = st.feed.profile_stats.find(user); it != st.feed.profile_stats.end() && it->second) {
    // Reached just when the entry exists and holds stats. An entry with nothing in it feeds false,
    // the same as no entry.
    const store::ProfileStats& ps = *it->second;
    d.add(true).add(ps.week_secs).add(ps.streak).add(ps.today).add(ps.days.size());
    for (int64_t day : ps.days) d.add(day);
    d.add(ps.in_common.has_value()).add(ps.in_common.value_or(0)).add(ps.milestone.has_value());
    if (ps.milestone)
      d.add(std::string_view(ps.milestone->what)).add(ps.milestone->n).add(std::string_view(ps.milestone->community))
          .add(ps.milestone->congrats);
  } else {
    d.add(false);
  }
  const std::string me = st.my_id();
  // Counts the communities whose members include both me and the person: with three loaded and
  // both of us in two of them, it feeds 2. With no id of my own it stays 0, whatever the lists
  // hold.
  uint64_t common = 0;
  for (const auto& c : st.communities)
    if (!me.empty() && std::ranges::find(c.members, user) != c.members.end() &&
        std::ranges::find(c.members, me) != c.members.end())
      ++common;
  d.add(common);
  // The actions row and its menu.
  d.add(st.can_dm(user)).add(st.frames.blocked_set.contains(user));
  for (const store::FriendEntry& f : st.frames.friends)
    if (f.id == user) d.add(std::string_view(f.state));
  // The projects section and the own avatar picker.
  const std::string key = st.me && st.me->id == user ? std::string("mine") : "owner:" + user;
  // My own projects are filed under "mine", as on the settings' Profile page, and another person's
  // under their id: for user "u7" the key is "owner:u7". With no list loaded nothing is fed, while
  // an empty list feeds 0.
  if (auto it = st.project_lists.find(key); it != st.project_lists.end()) {
    d.add(it->second.size());
    for (const store::ProjectSummary& p : it->second) add_project(d, p);
  }
  d.add(st.uploads.avatar_busy).add(st.me.has_value());
  if (st.me) add_optional(d, st.me->photo);
  return d.h;
}

std::optional<uint64_t> manage_community_store_digest(const Modal::ManageCommunity& m, uint8_t asked_tab, const Core& k) {
  const Store& st = *k.store;
  // Null when the Store does not hold this community. The asked tab is then used as it is, because
  // selected_tab needs the record, and the null check fed below makes the digest move once the
  // record arrives.
  const store::Community* c = st.community(m.community);
  const std::string me = st.my_id();
  const uint8_t tab = c ? comunidade::selected_tab(*c, me, asked_tab) : asked_tab;
  // The wall's settings read its events against the server's clock and the community's
  // projects besides the wall: more than can be listed here.
  if (tab == comunidade::kFeed) return std::nullopt;
  ui::Digest d;
  // The frame and the menu: the record (its name, picture and accent, my role that picks the
  // tabs) is every field of every community, under one revision its every rebuild moves.
  d.add(std::string_view(m.community)).add(tab).add(st.english).add(std::string_view(me)).add(c != nullptr);
  d.add(store::view_rev(st, store::ViewPart::communities));
  switch (tab) {
    case comunidade::kGeneral:
    case comunidade::kEmojis: add_community_upload(d, st); break;
    case comunidade::kChannels:
      // A category's emoji is read from the gateway's own record.
      for (const records::RelayCommunity& raw : st.frames.communities) {
        // The gateway may list several communities. Just the one being managed is read, so an
        // emoji changed in another does not count through this loop.
        if (raw.id != m.community) continue;
        d.add(raw.categories.size());
        for (const auto& cat : raw.categories) d.add(std::string_view(cat.id)).add(std::string_view(cat.emoji));
      }
      break;
    case comunidade::kMembers: add_members_tab(d, st, m.community); break;
    case comunidade::kInvites: add_invites_tab(d, st, m.community); break;
    case comunidade::kPrivacy: {
      const store::Market& market = st.account_io.market;
      d.add(market.on).add(market.creator.on).add(market.creator.payouts);
      // Without an account nothing is fed here. The leading true marks that the three fields
      // follow, so an account that loads while the tab is open moves the digest.
      if (const auto& a = st.account.account)
        d.add(true).add(std::string_view(a->mode)).add(a->minor).add(std::string_view(a->verify.state));
      break;
    }
    default: break;  // Welcome, Roles and Delete read the record alone
  }
  return d.h;
}

}  // namespace zuna::modals
