// The frame probe: one mark per render, taken by the first paint and recorded after the frame.
#include <gtest/gtest.h>

#include "zuna-app/src/perf.hpp"
#include "gui/src/testing.hpp"

namespace zuna::perf {
namespace {

using namespace std::chrono_literals;

TEST(FrameProbe, TwoPaintsAfterOneRenderRecordOneFrame) {
  gui::TestApp t;
  state() = {};
  state().recording = true;
  mark_frame_start(t.app());
  t.app().advance_clock(20ms);
  frame_probe(t.app());
  frame_probe(t.app());  // the second paint finds no mark
  EXPECT_EQ(state().frames, 0u);  // recorded after the frame, not in the paint
  t.app().advance_clock(1ms);
  EXPECT_EQ(state().frames, 1u);
  ASSERT_EQ(state().samples.size(), 1u);
  EXPECT_EQ(state().samples[0], 20.0);
}

TEST(FrameProbe, WithoutARecordingNothingIsCounted) {
  state() = {};
  record_frame_time(gui::Instant{} + 1s, gui::Instant{} + 2s);
  EXPECT_EQ(state().frames, 0u);
  state().recording = true;
  record_frame_time(gui::Instant{} + 2s, gui::Instant{} + 1s);  // a clock behind the mark: 0 ms
  record_frame_time(gui::Instant{}, gui::Instant{} + 51ms);
  EXPECT_EQ(state().frames, 2u);
  EXPECT_EQ(state().slow_frames, 1u);
  EXPECT_EQ(state().samples.front(), 0.0);
}

}  // namespace
}  // namespace zuna::perf
