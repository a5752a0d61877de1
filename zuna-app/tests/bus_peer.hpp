// Test helper: a peer on a private bus, on its own thread, that owns the names it is given,
// answers method calls through a handler, records the signals matched by its rules, and runs
// jobs (emitting signals) on its thread. The handler and the jobs run on that thread.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuna::test_support {

class BusPeer {
 public:
  // Returns true when it answered the call.
  using Handler = std::function<bool(sd_bus_message*)>;

  BusPeer(const std::string& address, const std::vector<std::string>& names, Handler on_call,
          const std::vector<std::string>& signal_rules = {})
      : on_call_(std::move(on_call)) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    ok_ = sd_bus_start(bus_) >= 0;
    ok_ = ok_ && sd_bus_add_filter(bus_, nullptr, &BusPeer::on_message, this) >= 0;
    for (const auto& rule : signal_rules) ok_ = ok_ && sd_bus_add_match(bus_, nullptr, rule.c_str(), &BusPeer::on_signal, this) >= 0;
    for (const auto& n : names) ok_ = ok_ && sd_bus_request_name(bus_, n.c_str(), 0) >= 0;
    const char* unique = nullptr;
    if (ok_ && sd_bus_get_unique_name(bus_, &unique) >= 0) unique_ = unique;
    loop_ = std::thread([this] {
      while (!stop_) {
        run_jobs();
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20'000);
      }
    });
  }
  ~BusPeer() {
    stop_ = true;
    loop_.join();
    sd_bus_flush_close_unref(bus_);
  }
  bool ok() const { return ok_; }
  const std::string& unique_name() const { return unique_; }

  void record(std::string s) {
    std::lock_guard l(mu_);
    seen_.push_back(std::move(s));
  }
  std::vector<std::string> seen() {
    std::lock_guard l(mu_);
    return seen_;
  }
  // Waits (generously: the machine is shared) until `n` records are in, then a little more so
  // that anything extra shows up too.
  std::vector<std::string> wait_for(size_t n, std::chrono::milliseconds settle = std::chrono::milliseconds(200)) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < end && seen().size() < n;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(settle);
    return seen();
  }
  // Runs `job` on the peer's thread with its connection.
  void run(std::function<void(sd_bus*)> job) {
    std::lock_guard l(mu_);
    jobs_.push_back(std::move(job));
  }

 private:
  void run_jobs() {
    std::deque<std::function<void(sd_bus*)>> jobs;
    {
      std::lock_guard l(mu_);
      jobs.swap(jobs_);
    }
    for (auto& j : jobs) j(bus_);
    if (!jobs.empty()) sd_bus_flush(bus_);
  }
  static int on_message(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<BusPeer*>(ud);
    uint8_t type = 0;
    if (sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL) return 0;
    return self->on_call_ && self->on_call_(m) ? 1 : 0;
  }
  static int on_signal(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<BusPeer*>(ud);
    self->record(std::string("signal ") + (sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "?"));
    return 0;
  }

  Handler on_call_;
  sd_bus* bus_ = nullptr;
  bool ok_ = false;
  std::string unique_;
  std::atomic<bool> stop_{false};
  std::thread loop_;
  std::mutex mu_;
  std::vector<std::string> seen_;
  std::deque<std::function<void(sd_bus*)>> jobs_;
};

}  // namespace zuna::test_support
