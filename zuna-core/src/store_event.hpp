// What background work tells the store: one StoreEvent per report, moved through the store's
// event channel (unbounded, many senders, one receiver on the UI thread).
//
// Kinds whose payload types live in later modules (the apps and rankings
// replies) join the variant when those modules land. The upload, invite and capture kinds are the
// ones the store core calls UploadDone, InviteTitle and the video-start result; the aliases below
// keep both names pointing at one type.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zuna-base/src/channel.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/apps/request.hpp"
#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna {

struct GatewayEvent {
  struct Opened {};
  struct Closed {};
  // One parsed text frame; objects keep the key order of the text.
  struct Frame {
    boost::json::value value;
  };
  using Kind = std::variant<Opened, Closed, Frame>;
  Kind kind;

  bool is_opened() const { return std::holds_alternative<Opened>(kind); }
  bool is_closed() const { return std::holds_alternative<Closed>(kind); }
  const boost::json::value* frame() const {
    auto* f = std::get_if<Frame>(&kind);
    return f ? &f->value : nullptr;
  }
};

struct MediaEvent {
  struct Resync {};
  struct Speaking {
    bool speaking = false;
  };
  struct StatusChanged {};
  struct Signal {
    std::string to;
    boost::json::value data;
  };
  using Kind = std::variant<Resync, Speaking, StatusChanged, Signal>;
  Kind kind;
};

enum class CaptureSource { camera, screen };

struct StoreEvent {
  struct Gateway {
    GatewayEvent event;
  };
  struct Media {
    MediaEvent event;
  };
  struct UploadProgress {
    std::string channel;
    std::string message_id;
    float progress = 0.0f;
  };
  struct UploadFinished {
    std::string target;
    std::string key;
    std::optional<std::string> error;  // absent when the transfer succeeded
    uint64_t transfer = 0;             // the serial of the transfer that reports
  };
  struct CaptureStarted {
    std::string room;
    std::optional<std::string> error;
    CaptureSource source = CaptureSource::camera;
  };
  struct Account {
    account::AccountEvent event;
  };
  struct FileHashed {
    bool failed = false;
    std::string text;  // lower-case hex SHA-256, or the error text when failed
    std::string key;
    boost::json::value meta;
  };
  struct InviteLookup {
    std::string code;
    std::optional<std::string> heading;
  };
  // The start-up scan of the earlier app's Local Storage folder ended: the name of the
  // identity found there, if any.
  struct ImportScanned {
    std::optional<std::string> name;
  };
  // The secret store's answer for the identity read at start (or a retry).
  struct IdentityRead {
    std::string id;
    std::string secret;
    bool known = false;
  };
  // The reply of a rankings request, with the tag it was sent with.
  struct Ranking {
    ranking::RankingKind kind;
    boost::json::value body;
    uint16_t status = 0;
  };
  // A background write of an app storage file ended.
  struct AppStorageWritten {
    std::string path;
    uint64_t generation = 0;
    bool ok = false;
  };
  // The answer of a mini-app or assistant request, or of a page probe.
  using AppsResult = apps::AppsResult;
  using UploadDone = UploadFinished;
  using InviteTitle = InviteLookup;
  using VideoStarted = CaptureStarted;

  using Kind = std::variant<Gateway, Media, UploadProgress, UploadFinished, CaptureStarted,
                            Account, FileHashed, InviteLookup, ImportScanned, IdentityRead, Ranking,
                            apps::AppsResult, AppStorageWritten>;
  Kind kind;

  template <typename T>
    requires std::is_constructible_v<Kind, T&&>
  StoreEvent(T&& k) : kind(std::forward<T>(k)) {}  // NOLINT: implicit on purpose
};

using StoreEventSender = Sender<StoreEvent>;
using StoreEventReceiver = Receiver<StoreEvent>;

inline std::pair<StoreEventSender, StoreEventReceiver> store_event_channel() {
  return channel<StoreEvent>();
}

}  // namespace zuna
