// The store's side of the gateway link: where a built message goes once the store has decided
// to send it. The running connection's link implements it; tests record what is sent.
#pragma once

#include <boost/json/value.hpp>

namespace zuna::store {

class GatewayPort {
 public:
  virtual ~GatewayPort() = default;
  // Queues one message; never blocks, reports nothing (a closed socket drops it).
  virtual void send(const boost::json::value& message) = 0;
};

}  // namespace zuna::store
