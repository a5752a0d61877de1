// The assistant: composer commands, the context window of a question, the answer cards, posting
// an answer into the channel, the per-community switch and the seen times of `seen.json`.
//
// Decisions:
// - `seen.json` is written through persist::write_atomic by generation (the newest map wins
//   whatever order the pool's jobs finish in), so a torn or late write cannot bring back an
//   older map.
// - Posting an answer while the gateway is not ready keeps the card: it returns to Shown with
//   the "Post to channel" notice and the network text, rather than vanishing with nothing
//   posted.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zuna-base/src/json/file.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;
using apps::AiReply;
using apps::AiState;

// Counted in code points, not bytes, because `cut_chars` applies it.
constexpr size_t kPromptMax = 4000;
constexpr size_t kContextItems = 300;
// Measured over author and text bytes plus 40 for each message, not over the final JSON.
constexpr size_t kContextBytes = 60'000;
constexpr size_t kRecent = 40;
// The number of older cards that may stay beside a new question: the list is trimmed to it just
// before the new card is added.
constexpr size_t kCardsKept = 8;
constexpr size_t kSeenMax = 300;

bool is_space(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// Keeps at most `max` code points and never splits one: only bytes that start a character are
// counted, and the cut falls on the start of the first one too many. With "aéb" and `max` 2, it
// stops at byte 3 and returns "aé".
std::string cut_chars(std::string_view s, size_t max) {
  size_t n = 0, i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == max) break;
      ++n;
    }
  return std::string(s.substr(0, i));
}

// A space is written only when a character follows the gap, which drops leading and trailing white
// space: "  a \t b " becomes "a b". Malformed bytes have a negative `c` and are copied as they
// are.
std::string collapse_spaces(std::string_view s) {
  std::string out;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  bool gap = false;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c >= 0 && is_space(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(s.substr(start, i - start));
  }
  return out;
}

// Folds only A to Z; other bytes, including those of accented letters, must match exactly.
bool ascii_ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The question of a message that mentions the assistant; none without a valid mention.
std::optional<std::string> mention_question(std::string_view text) {
  constexpr std::string_view kHandle = "@tavro";
  for (size_t at = 0; at + kHandle.size() <= text.size(); ++at) {
    if (!ascii_ieq(text.substr(at, kHandle.size()), kHandle)) continue;
    // The handle must start the text or follow white space, so "a@tavro" is passed over and the
    // search goes on.
    if (at > 0) {
      int32_t i = static_cast<int32_t>(at);
      UChar32 prev;
      U8_PREV(text.data(), 0, i, prev);
      if (prev < 0 || !is_space(prev)) continue;
    }
    size_t end = at + kHandle.size();
    if (end < text.size()) {
      int32_t i = static_cast<int32_t>(end);
      UChar32 next;
      U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), next);
      // A letter, digit or underscore here means a longer name, such as "@tavrox". Other
      // punctuation ends the handle, and one ':' or ',' right after it is dropped with it.
      if (next == '_' || (next >= 0 && (u_hasBinaryProperty(next, UCHAR_ALPHABETIC) || u_isdigit(next) ||
                                        u_charType(next) == U_LETTER_NUMBER || u_charType(next) == U_OTHER_NUMBER)))
        continue;
      if (text[end] == ':' || text[end] == ',') ++end;
    }
    // The text on both sides of the mention forms the question: "Oi @Tavro, que horas?" gives "Oi
    // que horas?". A bare mention gives an empty string, not none, so the caller has to check for
    // both.
    std::string joined(text.substr(0, at));
    joined += ' ';
    joined += text.substr(end);
    return collapse_spaces(joined);
  }
  return std::nullopt;
}

// Picks the messages sent along with a question, oldest first. A summary takes those later than
// the channel's mark in `ai_marks`; without a mark, or for a plain question, it takes the last
// `kRecent`. Pending messages and those with neither text nor file are left out.
std::vector<object> context_window(const Store& s, std::string_view chat, bool summary) {
  std::vector<const records::Msg*> kept;
  if (auto it = s.messages.find(std::string(chat)); it != s.messages.end())
    for (const auto& m : it->second)
      if (!m.pending && (!m.text.empty() || m.file)) kept.push_back(&m);
  std::vector<const records::Msg*> picked;
  auto mark = summary ? s.apps.ai_marks.find(std::string(chat)) : s.apps.ai_marks.end();
  if (mark != s.apps.ai_marks.end()) {
    for (const auto* m : kept)
      if (m->at > mark->second) picked.push_back(m);
  } else {
    const size_t from = kept.size() > kRecent ? kept.size() - kRecent : 0;
    picked.assign(kept.begin() + static_cast<ptrdiff_t>(from), kept.end());
  }
  std::vector<object> items;
  size_t size = 0;
  // Walks from the newest back so that the limits drop the oldest messages. With 1,000 counted
  // bytes each, 60 messages reach exactly 60,000 and fit, and the 61st ends the walk. The list is
  // then reversed into reading order.
  for (auto it = picked.rbegin(); it != picked.rend() && items.size() < kContextItems; ++it) {
    const auto* m = *it;
    const std::string author = m->author == "tavro" ? std::string("Tavro") : s.user(m->author).name;
    // `file` can be dereferenced because the filter above kept a message without text only if it
    // has a file.
    const std::string text = m->text.empty() ? "[" + m->file->name + "]" : m->text;
    size += author.size() + text.size() + 40;
    if (size > kContextBytes) break;
    items.push_back(object{{"autor", author}, {"texto", text}, {"em", m->at}});
  }
  std::reverse(items.begin(), items.end());
  return items;
}

// The community is the part of the chat id before the first '/', or the whole id if there is none.
// A switch-off recorded by `on_ai_flag` wins over the community's own `ai` value, and an unknown
// community is allowed.
bool allowed_in(const Store& s, std::string_view chat) {
  const std::string community(chat.substr(0, chat.find('/')));
  if (s.apps.ai_off_communities.contains(community)) return false;
  for (const auto& c : s.communities)
    if (c.id == community) return c.ai;
  return true;
}

// The pointer leads into `ai_replies`; don't use it after cards are added or removed.
AiReply* find_reply(Store& s, std::string_view id) {
  for (auto& r : s.apps.ai_replies)
    if (r.request_id == id) return &r;
  return nullptr;
}

// The `post` flag and the card's id travel with the request and come back in its result, where
// `on_assistant` uses them to find the card and choose the path.
void send_question(Store& s, const AiReply& r, bool post) {
  boost::json::array context;
  for (const auto& c : r.context) context.push_back(c);
  object body;
  body["canal"] = r.channel;
  body["tipo"] = r.kind;
  body["pedido"] = r.prompt;
  body["contexto"] = std::move(context);
  body["visibilidade"] = post ? "canal" : "so_eu";
  body["idioma"] = s.english ? "en" : "pt";
  s.spawn_apps_request({apps::AppsRequest::Assistant, static_cast<uint8_t>(post), r.request_id}, true, "POST",
                       "/api/zuna/ia/responder", value(std::move(body)));
}

std::string seen_text(const std::map<std::string, int64_t>& seen) {
  object o;
  for (const auto& [k, v] : seen) o[k] = v;
  return json::to_compact(o);
}

std::map<std::string, int64_t> read_seen(const std::filesystem::path& path) {
  std::map<std::string, int64_t> out;
  for (const auto& kv : json::read_object_file(path)) {
    auto n = fr::i64(kv.value());
    // One value that is not an integer discards the whole map, so no partly read file is used.
    if (!n) return {};
    out[std::string(kv.key())] = *n;
  }
  return out;
}

void post_failed_notice(Store& s, std::string body) {
  s.notices.push_toast_owned(fr::pick(s.english, "Postar no canal", "Post to channel"), std::move(body), std::nullopt, 0,
                             s.clock().now());
}

const records::Limits& limits_of(const Store& s) {
  // Static so that the returned reference stays valid when there is no account.
  static const records::Limits none;
  return s.account.account ? s.account.account->limits : none;
}

}  // namespace

namespace apps::detail {

// Settles the card of a finished request. A card that was closed or replaced in the meantime is
// not found, and its reply is dropped.
void on_assistant(Store& s, const AppsResult& res) {
  AiReply* r = find_reply(s, res.request.first);
  if (!r) return;
  const bool post = res.request.flag != 0;
  if (res.status != 200 || res.reply.is_null()) {
    std::string code = "failed";
    if (res.status == 400) code = "invalid";
    else if (res.status == 401) code = "login";
    else if (res.status == 404) code = "closed";
    else if (res.status == 429 && fr::str_or(res.reply, "error", "") == "limite_do_dia") code = "limit_day";
    std::optional<std::string> message;
    if (auto m = fr::str(res.reply, "mensagem")) {
      auto t = texts::trim_white_space(*m);
      if (!t.empty()) message = std::string(t);
    }
    s.play_sfx(17);
    // A card in `Posting` already holds an answer, so it goes back to `Shown` and the error
    // appears as a toast. A card still waiting has nothing to show and becomes `Failed`.
    if (r->state == AiState::Posting) {
      r->state = AiState::Shown;
      post_failed_notice(s, texts::ai_error_text(limits_of(s), s.english, code, message));
    } else {
      r->state = AiState::Failed;
      r->error_code = code;
      r->error_message = message;
    }
    return;
  }
  if (post) {
    if (auto token = fr::str(res.reply, "post")) {
      if (s.gateway_state != GatewayState::ready || !s.link()) {
        // A card that was waiting, as after a mention, skips this branch and falls through, so its
        // answer is shown as a card instead of being lost.
        if (r->state == AiState::Posting) {
          r->state = AiState::Shown;
          post_failed_notice(s, network_error_text(s.english));
          return;
        }
      } else {
        s.apps.ai_post_channel = r->channel;
        s.link()->send(object{{"t", "ia.post"}, {"token", *token}});
        // Copied because `r` points into the list that the next line erases from.
        const std::string id = r->request_id;
        std::erase_if(s.apps.ai_replies, [&](const AiReply& x) { return x.request_id == id; });
        return;
      }
    } else if (r->state == AiState::Posting) {
      r->state = AiState::Shown;
      post_failed_notice(s, network_error_text(s.english));
      return;
    }
  }
  s.play_sfx(5);
  r->images.clear();
  if (const auto* imgs = fr::field(res.reply, "imagens").if_array())
    for (const auto& i : *imgs)
      if (auto url = fr::str(i, "url")) {
        AiImage img{std::string(*url), std::nullopt};
        if (auto alt = fr::str(i, "alt")) img.alt = std::string(*alt);
        r->images.push_back(std::move(img));
      }
  const auto& uso = fr::field(res.reply, "uso");
  // Without a daily limit there is no usage to show; with one, a missing count of today's messages
  // is taken as 0.
  if (auto limit = fr::u64(fr::field(uso, "limite_dia"))) {
    r->usage = {fr::u64(fr::field(uso, "mensagens_hoje")).value_or(0), *limit};
  } else {
    r->usage.reset();
  }
  r->text = fr::str_or(res.reply, "texto", "");
  r->state = AiState::Shown;
}

}  // namespace apps::detail

// Returns true for a slash command, even a bare "/tavro" that asks nothing, and false for other
// text. A mention also returns false, but its question is asked with `post` set. Matching uses the
// lowercased copy, while the question is cut from `typed` and keeps its case.
bool Store::ai_summarize(std::string_view chat, std::string_view text) {
  const std::string_view typed = texts::trim_white_space(text);
  const std::string lower = texts::to_lower(typed);
  auto command = [&](std::string_view word) {
    // The word must be the whole text or be followed by a space, so "/resumox" is not a command.
    return lower == word || (lower.size() > word.size() && lower.starts_with(word) && lower[word.size()] == ' ');
  };
  if (command("/resumo") || command("/summary")) {
    std::string question;
    if (auto sp = typed.find(' '); sp != std::string_view::npos)
      question = std::string(texts::trim_white_space(typed.substr(sp + 1)));
    if (question.empty())
      question = fr::pick(english, "O que perdi nesta conversa?", "What did I miss in this conversation?");
    ai_reply(chat, question, true, false);
    return true;
  }
  if (command("/tavro")) {
    const std::string question(texts::trim_white_space(typed.substr(6)));
    if (!question.empty()) ai_reply(chat, question, false, false);
    return true;
  }
  if (auto q = mention_question(typed); q && !q->empty()) ai_reply(chat, *q, false, true);
  return false;
}

void Store::ai_reply(std::string_view chat, std::string_view question, bool summary, bool post) {
  AiReply r;
  r.context = context_window(*this, chat, summary);
  r.request_id = store::uuid_v4(random());
  r.channel = std::string(chat);
  r.prompt = cut_chars(question, kPromptMax);
  r.kind = summary ? "resumo" : "resposta";
  auto& list = apps.ai_replies;
  // Runs before the early returns below, so a channel's old card gives way even when the new
  // question fails at once.
  std::erase_if(list, [&](const AiReply& x) { return x.channel == chat; });
  // Answered locally with no request, and ahead of the sign-in and switch checks, so those errors
  // don't appear when there is nothing to summarize.
  if (summary && r.context.empty()) {
    r.state = AiState::Shown;
    r.text = fr::pick(english, "Não há mensagens novas para resumir aqui.", "There are no new messages to summarize here.");
    list.push_back(std::move(r));
    return;
  }
  if (!apps::detail::signed_in(*this)) {
    r.state = AiState::Failed;
    r.error_code = "login";
    list.push_back(std::move(r));
    return;
  }
  if (!allowed_in(*this, chat)) {
    r.state = AiState::Failed;
    r.error_code = "ai_off";
    list.push_back(std::move(r));
    return;
  }
  if (list.size() > kCardsKept) list.erase(list.begin(), list.end() - static_cast<ptrdiff_t>(kCardsKept));
  r.state = AiState::Waiting;
  list.push_back(std::move(r));
  play_sfx(4);
  // Uses the stored card, as `r` has been moved from.
  send_question(*this, list.back(), post);
}

void Store::ai_reply_in_channel(std::string_view request_id) {
  AiReply* r = find_reply(*this, request_id);
  // Only a shown card can be posted, so a second call while it is `Posting` sends nothing. The
  // request reuses the card's id, prompt and context.
  if (!r || r->state != AiState::Shown) return;
  r->state = AiState::Posting;
  send_question(*this, *r, true);
}

void Store::close_ai_card(std::string_view request_id) {
  std::erase_if(apps.ai_replies, [&](const AiReply& x) { return x.request_id == request_id; });
}

void Store::on_ai_flag(const boost::json::value& communities) {
  const auto* list = communities.if_array();
  if (!list) return;
  for (const auto& c : *list) {
    auto id = fr::str(c, "id");
    if (!id) continue;
    const auto& ai = fr::field(c, "ai");
    // Only an explicit false switches the assistant off; a missing or non-boolean `ai` clears an
    // earlier switch-off. Communities not in the list keep their state.
    if (ai.is_bool() && !ai.get_bool()) {
      apps.ai_off_communities.insert(std::string(*id));
    } else {
      apps.ai_off_communities.erase(std::string(*id));
    }
  }
}

// Called with the channel being opened and the one being left. Leaving one drops its cards and
// stamps the time in `ai_seen`; opening one copies its stamp to `ai_marks`, where a later summary
// starts.
void Store::mark_ai_seen(std::string_view current, std::optional<std::string_view> previous) {
  auto& st = apps;
  const auto path = data_dir / "seen.json";
  if (!st.ai_seen_loaded) {
    st.ai_seen = read_seen(path);
    st.ai_seen_loaded = true;
  }
  if (previous && !previous->empty() && *previous != current) {
    const std::string prev(*previous);
    std::erase_if(st.ai_replies, [&](const AiReply& x) { return x.channel == prev; });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock().wall().time_since_epoch()).count();
    st.ai_seen[prev] = std::max<int64_t>(ms, 0);
    if (st.ai_seen.size() > kSeenMax) {
      std::vector<std::pair<int64_t, std::string>> by_time;
      for (const auto& [k, v] : st.ai_seen) by_time.emplace_back(v, k);
      // Newest first, so the resize drops the longest unseen: with 301 channels, one goes.
      std::sort(by_time.begin(), by_time.end(), std::greater<>());
      by_time.resize(kSeenMax);
      st.ai_seen.clear();
      for (auto& [v, k] : by_time) st.ai_seen[std::move(k)] = v;
    }
    const uint64_t generation = ++st.seen_generation;
    std::string text = seen_text(st.ai_seen);
    // Captures copies and the `written` handle rather than the store, since the job runs on the
    // pool. Without a runtime the times stay in memory only.
    auto write = [text = std::move(text), generation, path, dir = data_dir, written = st.seen_written] {
      store::write_if_newer(*written, generation, [&] {
        if (!persist::ensure_data_dir(dir)) (void)persist::write_atomic(path, text);
      });
    };
    if (const auto& rt = runtime()) rt->post_blocking(std::move(write));
  }
  const std::string cur(current);
  // The mark is the time this channel was last left. A channel with no stamp loses its mark, and a
  // summary there falls back to the last `kRecent` messages.
  if (auto it = st.ai_seen.find(cur); it != st.ai_seen.end()) {
    st.ai_marks[cur] = it->second;
  } else {
    st.ai_marks.erase(cur);
  }
}

}  // namespace zuna
