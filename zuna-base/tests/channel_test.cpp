/*
 * Checks a channel's order, closing and wake-ups, with sender threads joined before the values are
 * read.
 */
#include "zuna-base/src/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zuna::channel;

TEST(Channel, DrainsBatchesInOrderAcrossSenders) {
  auto [tx, rx] = channel<int>();
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([tx = tx, t] {
      for (int i = 0; i < 1000; ++i) tx.send(t * 1000 + i);
    });
  for (auto& t : ts) t.join();
  auto all = rx.drain();
  ASSERT_EQ(all.size(), 4000u);
  std::vector<int> last(4, -1);
  for (int v : all) {  // each sender's values keep their order
    // A value encodes its sender and position: 2007 is number 7 from sender 2. Order between
    // senders is left open.
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
  EXPECT_TRUE(rx.drain().empty());
}

TEST(Channel, ClosesWhenLastSenderOrReceiverGoes) {
  auto [tx, rx] = channel<int>();
  auto tx2 = tx;
  tx.send(1);
  // The copy tx2 still keeps the channel open.
  tx.reset();
  EXPECT_FALSE(rx.is_finished());
  tx2.reset();
  EXPECT_FALSE(rx.is_finished());  // one value still queued
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_TRUE(rx.is_finished());

  auto [tx3, rx3] = channel<int>();
  rx3.close();
  EXPECT_FALSE(tx3.send(5));
  EXPECT_TRUE(tx3.is_closed());
}

TEST(Channel, WakerFiresOncePerEmptyToNonEmpty) {
  auto [tx, rx] = channel<int>();
  std::atomic<int> wakes = 0;
  rx.set_waker([&] { ++wakes; });
  tx.send(1);
  // The queue is not empty now, so this send adds no wake.
  tx.send(2);
  EXPECT_EQ(wakes, 1);
  // Emptying the queue lets the next send wake again.
  rx.drain();
  tx.send(3);
  EXPECT_EQ(wakes, 2);
  tx.reset();  // the close wakes too
  EXPECT_EQ(wakes, 3);
}
