// The reply side of the rankings: boards and ranked lists, profiles, visibility preferences and
// the GitHub card. The only place of the feature that shows notices and plays the failure sound.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::ranking {

namespace {
using namespace std::chrono_literals;
using boost::json::value;
namespace fr = store::fr;

// A value that is no object, a missing key and a JSON null all give a null pointer, so the readers
// below treat them alike as absent.
const value* key_of(const value& v, std::string_view k) {
  const auto* o = v.if_object();
  if (!o) return nullptr;
  const auto* f = o->if_contains(k);
  return f && !f->is_null() ? f : nullptr;
}

// Each reader answers false when the key is there with the wrong type.
bool text(const value& v, std::string_view k, std::string& out) {
  const auto* f = key_of(v, k);
  // An absent key counts as success and leaves out untouched, so the field keeps its default.
  if (!f) return true;
  if (!f->is_string()) return false;
  out = std::string(f->as_string());
  return true;
}
bool opt_text(const value& v, std::string_view k, std::optional<std::string>& out) {
  std::string s;
  const auto* f = key_of(v, k);
  if (!f) return true;
  if (!text(v, k, s)) return false;
  out = std::move(s);
  return true;
}
bool flag(const value& v, std::string_view k, bool& out) {
  const auto* f = key_of(v, k);
  if (!f) return true;
  if (!f->is_bool()) return false;
  out = f->as_bool();
  return true;
}
bool opt_flag(const value& v, std::string_view k, std::optional<bool>& out) {
  bool b = false;
  // Checked before flag is called, because flag also succeeds on an absent key and out would then
  // become false instead of staying empty.
  if (!key_of(v, k)) return true;
  if (!flag(v, k, b)) return false;
  out = b;
  return true;
}
bool opt_u64(const value& v, std::string_view k, std::optional<uint64_t>& out) {
  const auto* f = key_of(v, k);
  if (!f) return true;
  auto n = fr::u64(*f);
  if (!n) return false;
  out = n;
  return true;
}

// All or nothing: one element that is no object, or that read_one refuses, discards the whole
// list. Ten entries with one bad field give no list, not nine entries. An empty array gives an
// empty list, which is not a failure.
template <typename T, typename F>
std::optional<std::vector<T>> read_list(const value& v, F read_one) {
  const auto* a = v.if_array();
  if (!a) return std::nullopt;
  std::vector<T> out;
  for (const auto& e : *a) {
    if (!e.is_object()) return std::nullopt;
    T item;
    if (!read_one(e, item)) return std::nullopt;
    out.push_back(std::move(item));
  }
  return out;
}

bool ok(uint16_t status) { return status >= 200 && status <= 299; }

// Only called for replies the caller treats as failures. A 503 gives "closed", a 401 "login" and a
// 500 "failed".
std::string reason_of(uint16_t status) {
  if (status == 0 || status == 404 || status == 503) return "closed";
  if (status == 401) return "login";
  return "failed";
}

std::string pref_title(bool en, std::string_view key) {
  if (key == "mostrar_github") return fr::pick(en, "Mostrar meu GitHub", "Show my GitHub");
  if (key == "nome_no_ranking" || key == "foto_no_ranking")
    return fr::pick(en, "Como você aparece no ranking", "How you appear on leaderboards");
  if (key == "mostrar_criacoes")
    return fr::pick(en, "Mostrar minhas criações no perfil", "Show my creations on my profile");
  // Serves "aparecer_nos_rankings" and also catches keys not named above.
  return fr::pick(en, "Aparecer nos rankings", "Show me on leaderboards");
}

std::string save_failed(bool en) {
  return fr::pick(en, "Não deu para salvar agora. Tente de novo.", "Could not save right now. Try again.");
}

// An empty message counts as none, so the callers fall back to their own wording.
std::optional<std::string> message_of(const value& body) {
  auto m = fr::str(body, "mensagem");
  if (!m || m->empty()) return std::nullopt;
  return std::string(*m);
}

void boards_reply(Store& s, const value& body, uint16_t status) {
  auto& st = s.ranking_state;
  const Instant now = s.clock().now();
  if (!ok(status)) {
    // refresh_all asks again once this stamp is 600 s old, so dating it 590 s back allows a retry
    // 10 s after the failure instead of ten minutes.
    st.boards_fetched_at = now - 590s;
    return;
  }
  std::vector<Board> boards;
  if (const auto* r = key_of(body, "rankings"))
    if (auto read = read_boards(*r)) boards = std::move(*read);
  // A board without a tipo could be neither selected nor requested. If nothing usable is left, the
  // earlier boards and selection stay.
  std::erase_if(boards, [](const auto& b) { return b.tipo.empty(); });
  if (!boards.empty()) {
    // The selection survives as long as the new list still holds it; otherwise the first board
    // takes over. This must run before the list is moved away below.
    if (std::none_of(boards.begin(), boards.end(), [&](const auto& b) { return b.tipo == st.selected_tipo; }))
      st.selected_tipo = boards.front().tipo;
    st.boards = std::move(boards);
  }
  const value& eu = fr::field(body, "eu");
  const auto* aparece = fr::field(eu, "aparece").if_bool();
  const auto* pode = fr::field(eu, "pode_mudar").if_bool();
  // While a preference request is pending, the local value may hold an optimistic change that this
  // older answer would overwrite. Both flags must be present, or neither is taken.
  if (aparece && pode && !st.prefs_busy) {
    if (!st.pref) st.pref = records::Pref{};
    st.pref->aparecer_nos_rankings = *aparece;
    st.pref->pode_mudar = *pode;
  }
  // The selection may just have changed, so its list is asked for now. The call is not forced, so
  // a fresh or loading list costs no request.
  fetch_rankings(s, false);
}

void list_reply(Store& s, const kind::RankingList& k, const value& body, uint16_t status) {
  auto& st = s.ranking_state;
  const Instant now = s.clock().now();
  const auto key = std::pair{k.tipo, k.window};
  if (!ok(status)) {
    auto it = st.rankings.find(key);
    if (it != st.rankings.end() && it->second.state.load == Load::Loaded && it->second.state.data) {
      // A failed refresh leaves the loaded list on show. It becomes due at 60 whole seconds, so a
      // stamp 50 s back means a retry after 10 s.
      it->second.fetched_at = now - 50s;
    } else {
      st.rankings[key] = RankingSlot{now, {Load::Failed, std::nullopt, reason_of(status)}};
    }
    return;
  }
  // An unreadable "itens" leaves this empty, and the slot then becomes Loaded with no entries
  // rather than Failed.
  std::vector<Entry> entries;
  if (const auto* i = key_of(body, "itens"))
    if (auto read = read_entries(*i)) entries = std::move(*read);
  const auto* d = fr::field(body, "disponivel").if_bool();
  std::erase_if(entries, [](const auto& e) { return e.sub.empty(); });
  // Sorted before the cut, so the 50 lowest positions are the ones kept. Equal positions stay in
  // the order received, and an entry without a position counts as 0 and comes first.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.posicao < b.posicao; });
  if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
  for (const auto& e : entries) {
    // The zuna_id names the person when there is one, the sub otherwise. fetch_profile later finds
    // the sub for its path under this same id, so both must agree on it. This loop must run before
    // the entries are moved into the slot.
    const std::string& id = e.zuna_id && !e.zuna_id->empty() ? *e.zuna_id : e.sub;
    st.profile_keys[id] = e.sub;
    // An entry without a name leaves an earlier known name in place.
    if (e.nome && !e.nome->empty()) st.entry_names[id] = *e.nome;
  }
  // A reply without "disponivel" counts as available. When it is false, ranking_boards hides the
  // board.
  st.rankings[key] = RankingSlot{now, {Load::Loaded, RankedList{std::move(entries), d ? *d : true}, ""}};
}

void profile_reply(Store& s, const kind::ProfileOf& k, const value& body, uint16_t status) {
  auto& st = s.ranking_state;
  const Instant now = s.clock().now();
  LoadState<Profile> next;
  if (status == 200) {
    // An unreadable body with status 200 becomes an empty loaded profile. Other 2xx codes take the
    // Failed branch below.
    next = {Load::Loaded, read_profile(body).value_or(Profile{}), ""};
  } else if (status == 404) {
    next = {Load::NotFound, std::nullopt, ""};
  } else {
    next = {Load::Failed, std::nullopt, reason_of(status)};
  }
  auto it = st.profiles.find(k.id);
  // Only a failure spares a loaded profile, which is then due again after 10 s; a 404 replaces it
  // with NotFound.
  if (next.load == Load::Failed && it != st.profiles.end() && it->second.state.load == Load::Loaded) {
    it->second.fetched_at = now - 50s;
    return;
  }
  st.profiles[k.id] = ProfileSlot{now, std::move(next)};
}

// Only the changed key of the earlier value goes back, so a newer change stays.
void restore_key(std::optional<records::Pref>& pref, const std::optional<records::Pref>& previous,
                 std::string_view key) {
  // With no current value there is no newer change to protect, so the earlier one goes back whole.
  if (!pref) {
    pref = previous;
    return;
  }
  const records::Pref before = previous.value_or(records::Pref{});
  if (key == "aparecer_nos_rankings") pref->aparecer_nos_rankings = before.aparecer_nos_rankings;
  else if (key == "mostrar_criacoes") pref->mostrar_criacoes = before.mostrar_criacoes;
  else if (key == "mostrar_github") pref->mostrar_github = before.mostrar_github;
  else if (key == "nome_no_ranking") pref->nome_no_ranking = before.nome_no_ranking;
  else if (key == "foto_no_ranking") pref->foto_no_ranking = before.foto_no_ranking;
  // These are the values set_pref starts from when nothing is loaded, so the two must stay in
  // step. Once unset, the preferences are fetched again by refresh_all.
  if (!previous && *pref == records::Pref{false, false, std::nullopt, std::nullopt, std::nullopt, true})
    pref.reset();  // nothing else was changed since: back to not loaded
}

void pref_change_reply(Store& s, const kind::PrefChange& k, const value& body, uint16_t status) {
  auto& st = s.ranking_state;
  // Cleared on success and failure alike; left set, it would block later fetches of the
  // preferences.
  st.prefs_busy = false;
  if (ok(status)) {
    // The server's version replaces the optimistic one. If it cannot be read, the optimistic value
    // stays.
    if (auto read = records::Pref::from_value(body)) st.pref = *read;
    if (k.key == "nome_no_ranking" || k.key == "foto_no_ranking" || k.key == "aparecer_nos_rankings") {
      // These three keys alter what the ranked lists show, so every cached list is dropped, not
      // just the selected one. A new request goes out at once only when the rankings are open.
      st.rankings.clear();
      if (std::holds_alternative<place::Rankings>(s.place)) fetch_rankings(s, true);
    }
    forget_own_profile(s);
    return;
  }
  restore_key(st.pref, k.previous, k.key);
  s.play_sfx(17);
  std::string text;
  // The server's own words come first, then a text chosen by status, then the general one.
  if (auto m = message_of(body)) {
    text = *m;
  } else if (status == 401) {
    text = fr::pick(s.english, "Entre com a sua conta Tavro para ver o ranking.",
                    "Sign in with your Tavro account to see the leaderboard.");
  } else if (status == 403) {
    text = fr::pick(s.english, "Fica desligado para menores de 18 anos, para proteger quem é mais novo.",
                    "Stays off for people under 18, to protect younger users.");
  } else {
    text = save_failed(s.english);
  }
  s.push_toast(pref_title(s.english, k.key), std::move(text), std::nullopt, 1);
}

void highlights_reply(Store& s, const value& body, uint16_t status) {
  auto& st = s.ranking_state;
  if (ok(status)) {
    if (const auto* d = key_of(body, "destaques"))
      if (auto read = records::Repo::from_value(*d); read && st.github) st.github->destaques = *read;
    // The cached profile must go before the fetch, or a copy less than 60 s old would make
    // fetch_profile skip the request.
    forget_own_profile(s);
    fetch_profile(s, s.my_id());
    return;
  }
  s.play_sfx(17);
  s.push_toast("GitHub", message_of(body).value_or(save_failed(s.english)), std::nullopt, 1);
  // The highlights were changed before the server agreed. Dropping the card and fetching it anew
  // brings back what the server holds.
  st.github.reset();
  fetch_github(s);
}
}  // namespace

std::optional<std::vector<Board>> read_boards(const value& v) {
  return read_list<Board>(v, [](const value& e, Board& b) {
    return text(e, "tipo", b.tipo) && text(e, "titulo", b.titulo) && text(e, "unidade", b.unidade) &&
           opt_flag(e, "disponivel", b.disponivel);
  });
}

std::optional<std::vector<Entry>> read_entries(const value& v) {
  return read_list<Entry>(v, [](const value& e, Entry& x) {
    std::optional<uint64_t> pos;
    // A position above 32 bits is refused here, since the cast below would wrap it: 4294967296
    // would turn into 0.
    if (!opt_u64(e, "posicao", pos) || (pos && *pos > UINT32_MAX)) return false;
    x.posicao = static_cast<uint32_t>(pos.value_or(0));
    if (const auto* val = key_of(e, "valor")) {
      if (!val->is_number()) return false;
      // Converts integers as well as fractions, so 12 reads as 12.0.
      x.valor = val->to_number<double>();
    }
    return text(e, "sub", x.sub) && opt_text(e, "zuna_id", x.zuna_id) && opt_text(e, "nome", x.nome) &&
           opt_u64(e, "atual", x.atual) && opt_text(e, "url", x.url) && opt_text(e, "imagem", x.imagem) &&
           opt_text(e, "app_id", x.app_id) && opt_text(e, "titulo", x.titulo) &&
           opt_text(e, "icone_url", x.icone_url) && opt_u64(e, "pessoas", x.pessoas) &&
           flag(e, "escolhido", x.escolhido) && opt_text(e, "avatar", x.avatar) &&
           opt_text(e, "avatar_url", x.avatar_url);
  });
}

std::optional<Profile> read_profile(const value& v) {
  if (!v.is_object()) return std::nullopt;
  Profile p;
  if (!text(v, "sub", p.sub) || !flag(v, "propria", p.propria) || !flag(v, "privado", p.privado)) return std::nullopt;
  if (const auto* g = key_of(v, "github")) {
    auto read = records::Github::from_value(*g);
    if (!read) return std::nullopt;
    p.github = *read;
  }
  if (const auto* c = key_of(v, "criacoes")) {
    auto read = records::Creation::from_value(*c);
    if (!read) return std::nullopt;
    p.criacoes = *read;
  }
  return p;
}

std::optional<MyGithub> read_github(const value& v) {
  if (!v.is_object()) return std::nullopt;
  MyGithub g;
  if (!flag(v, "oauth", g.oauth) || !text(v, "conectar_url", g.conectar_url)) return std::nullopt;
  if (const auto* l = key_of(v, "ligado")) {
    auto read = records::Linked::from_value(*l);
    if (!read) return std::nullopt;
    g.ligado = *read;
  }
  if (const auto* r = key_of(v, "repos")) {
    auto read = records::Repo::from_value(*r);
    if (!read) return std::nullopt;
    // Stays unset when the key is absent, which differs from an empty list of repositories.
    g.repos = *read;
  }
  if (const auto* d = key_of(v, "destaques")) {
    auto read = records::Repo::from_value(*d);
    if (!read) return std::nullopt;
    g.destaques = *read;
  }
  std::optional<uint64_t> limit;
  if (!opt_u64(v, "limite", limit)) return std::nullopt;
  // A missing limit becomes 0, which toggle_highlighted_repo reads as 6.
  g.limite = limit.value_or(0);
  return g;
}

}  // namespace zuna::ranking

namespace zuna {

void Store::on_ranking_reply(ranking::RankingKind kind, const boost::json::value& body, uint16_t status) {
  using namespace ranking;
  auto& st = ranking_state;
  // Each request's kind returns with its reply and picks the handler. The last branch takes
  // whatever is not named before it, now GithubHighlights alone, so a kind added to the variant
  // would land there unless it gets its own branch.
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Boards>) {
          boards_reply(*this, body, status);
        } else if constexpr (std::is_same_v<K, kind::RankingList>) {
          list_reply(*this, k, body, status);
        } else if constexpr (std::is_same_v<K, kind::ProfileOf>) {
          profile_reply(*this, k, body, status);
        } else if constexpr (std::is_same_v<K, kind::PrefsFetch>) {
          st.prefs_busy = false;
          if (ok(status))
            if (auto read = records::Pref::from_value(body)) st.pref = *read;
        } else if constexpr (std::is_same_v<K, kind::PrefChange>) {
          pref_change_reply(*this, k, body, status);
        } else if constexpr (std::is_same_v<K, kind::GithubCard>) {
          st.github_busy = false;
          // A failed status keeps the card already held, but a successful reply that cannot be
          // read clears it.
          if (ok(status)) st.github = read_github(body);
        } else {
          highlights_reply(*this, body, status);
        }
      },
      kind);
}

}  // namespace zuna
