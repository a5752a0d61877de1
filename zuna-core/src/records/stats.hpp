// Profile statistics: leaderboard settings (`Pref`), GitHub cards (`Linked`, `Github`, `Repo`)
// and published creations (`Creation`). Defaulted strings here also take null as "".
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuna::records {

struct Pref {
  bool aparecer_nos_rankings = false;
  bool mostrar_criacoes = false;
  std::optional<bool> mostrar_github;
  std::optional<std::string> nome_no_ranking;
  std::optional<std::string> foto_no_ranking;
  bool pode_mudar = false;
  bool operator==(const Pref&) const = default;
  static const json::Spec<Pref>& json_spec();
  static Result<Pref> from_value(const Value& v);
};

struct Repo {
  std::string nome;
  std::string url;
  std::string descricao;
  uint64_t estrelas = 0;
  std::optional<std::string> linguagem;
  std::optional<std::string> imagem;
  bool fork = false;
  bool operator==(const Repo&) const = default;
  static const json::Spec<Repo>& json_spec();
  // A list of repositories; one bad element fails the list.
  static Result<std::vector<Repo>> from_value(const Value& v);
};

struct Github {
  std::string login;
  std::string url;
  std::optional<std::string> avatar_url;
  std::vector<Repo> repos;
  bool operator==(const Github&) const = default;
  static const json::Spec<Github>& json_spec();
  // Null gives none.
  static Result<std::optional<Github>> from_value(const Value& v);
};

struct Linked {
  std::string login;
  std::optional<std::string> avatar_url;
  bool operator==(const Linked&) const = default;
  static const json::Spec<Linked>& json_spec();
  // Null gives none.
  static Result<std::optional<Linked>> from_value(const Value& v);
};

struct Creation {
  std::string tipo;
  std::string id;
  std::string titulo;
  std::string url;
  std::optional<std::string> imagem;
  bool operator==(const Creation&) const = default;
  static const json::Spec<Creation>& json_spec();
  // Null gives an empty list; one bad element fails the list.
  static Result<std::vector<Creation>> from_value(const Value& v);
};

}  // namespace zuna::records
