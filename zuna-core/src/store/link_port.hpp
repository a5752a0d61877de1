// The running connection's link as the store's send port.
#pragma once

#include <utility>

#include "zuna-core/src/gateway.hpp"
#include "zuna-core/src/store/gateway_port.hpp"

namespace zuna::store {

class LinkPort final : public GatewayPort {
 public:
  explicit LinkPort(GatewayLink link) : link_(std::move(link)) {}
  void send(const boost::json::value& message) override { link_.send(message); }
  const GatewayLink& link() const { return link_; }

 private:
  GatewayLink link_;
};

}  // namespace zuna::store
