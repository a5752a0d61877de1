/*
 * Drives sd-bus from Qt's event loop: a ready socket, the deadline timer and a kick all lead to
 * the same processing pass, which works through what is pending and then arms the next wake-up
 * from what sd-bus asks for. The first hard error switches all of these off for good.
 */
#include "zuna-app/src/system/sdbus_pump.hpp"

#include <poll.h>
#include <time.h>

#include <cstring>

namespace zuna::system {

OpenedBus open_bus(const std::string& address) {
  sd_bus* bus = nullptr;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_user(&bus);
  } else if ((r = sd_bus_new(&bus)) >= 0) {
    r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
  }
  if (r < 0) {
    if (bus) sd_bus_unref(bus);
    return {nullptr, std::strerror(-r)};
  }
  return {bus, {}};
}

SdBusPump::SdBusPump(sd_bus* bus) : bus_(bus) {
  const int fd = sd_bus_get_fd(bus_);
  read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  write_->setEnabled(false);
  QObject::connect(read_.get(), &QSocketNotifier::activated, &context_, [this] { process(); });
  QObject::connect(write_.get(), &QSocketNotifier::activated, &context_, [this] { process(); });
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { process(); });
  kick();
}

SdBusPump::~SdBusPump() {
  // The notifiers go before the close so that they never watch a closed descriptor.
  read_.reset();
  write_.reset();
  sd_bus_flush_close_unref(bus_);
}

void SdBusPump::kick() {
  if (scheduled_ || closed_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(&context_, [this] {
    scheduled_ = false;
    process();
  }, Qt::QueuedConnection);
}

void SdBusPump::process() {
  if (closed_) return;
  int r;
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {}
  // sd-bus answers -EBUSY when it is re-entered from one of its own callbacks; that is no lost
  // connection.
  if (r < 0 && r != -EBUSY) {
    closed_ = true;
    read_->setEnabled(false);
    write_->setEnabled(false);
    timer_.stop();
    if (auto f = std::move(on_closed)) f();
    return;
  }
  rearm();
}

void SdBusPump::rearm() {
  const int events = sd_bus_get_events(bus_);
  // A socket is writable nearly all the time, so watching it with no output queued would fire
  // without pause.
  write_->setEnabled(events > 0 && (events & POLLOUT));
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) {
    timer_.stop();
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t now_us = uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
  // The deadline is absolute monotonic time in microseconds. Rounding up avoids waking too early:
  // 1500 us left gives 2 ms.
  const uint64_t ms = until > now_us ? (until - now_us + 999) / 1000 : 0;
  timer_.start(int(std::min<uint64_t>(ms, 24u * 3600 * 1000)));
}

}  // namespace zuna::system
