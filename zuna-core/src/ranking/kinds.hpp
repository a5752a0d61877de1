// The records of the rankings feature and the tag each backend request carries into its task
// and back with its reply. Kept apart from the store so the store's event type can carry it.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/records/stats.hpp"

namespace zuna::ranking {

enum class RankingWindow : uint8_t { Semana, Mes, Tudo };
std::string_view window_query(RankingWindow w);

struct Board {
  std::string tipo;
  std::string titulo;
  std::string unidade;
  std::optional<bool> disponivel;
  bool operator==(const Board&) const = default;
};

struct Entry {
  uint32_t posicao = 0;
  std::string sub;
  std::optional<std::string> zuna_id;
  std::optional<std::string> nome;
  double valor = 0;
  std::optional<uint64_t> atual;
  std::optional<std::string> url;
  std::optional<std::string> imagem;
  std::optional<std::string> app_id;
  std::optional<std::string> titulo;
  std::optional<std::string> icone_url;
  std::optional<uint64_t> pessoas;
  bool escolhido = false;
  std::optional<std::string> avatar;
  std::optional<std::string> avatar_url;
  bool operator==(const Entry&) const = default;
};

struct RankedList {
  std::vector<Entry> entries;
  bool disponivel = true;
  bool operator==(const RankedList&) const = default;
};

struct Profile {
  std::string sub;
  bool propria = false;
  bool privado = false;
  std::optional<records::Github> github;
  std::vector<records::Creation> criacoes;
  bool operator==(const Profile&) const = default;
};

struct MyGithub {
  std::optional<records::Linked> ligado;
  bool oauth = false;
  std::string conectar_url;
  std::optional<std::vector<records::Repo>> repos;
  std::vector<records::Repo> destaques;
  uint64_t limite = 0;  // 0: the default limit
  bool operator==(const MyGithub&) const = default;
};

enum class Load : uint8_t { Loading, Loaded, NotFound, Failed };

// `data` is kept only while Loaded; `reason` ("failed", "closed", "login") only while Failed.
template <typename T>
struct LoadState {
  Load load = Load::Loading;
  std::optional<T> data;
  std::string reason;
  bool operator==(const LoadState&) const = default;
};

struct RankingSlot {
  Instant fetched_at{};
  LoadState<RankedList> state;
};

struct ProfileSlot {
  Instant fetched_at{};
  LoadState<Profile> state;
};

namespace kind {
struct Boards {};
struct RankingList {
  std::string tipo;
  RankingWindow window = RankingWindow::Semana;
};
struct ProfileOf {
  std::string id;
};
struct PrefsFetch {};
struct PrefChange {
  std::optional<records::Pref> previous;
  std::string key;
};
struct GithubCard {};
struct GithubHighlights {};
}  // namespace kind

using RankingKind = std::variant<kind::Boards, kind::RankingList, kind::ProfileOf, kind::PrefsFetch,
                                 kind::PrefChange, kind::GithubCard, kind::GithubHighlights>;

}  // namespace zuna::ranking
