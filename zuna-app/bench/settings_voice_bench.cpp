// The settings modal's Voice page at 1400 x 900 with 20 devices in its lists and the input meter
// moving every frame. No target is set; the figure goes in the table.
#include <cmath>
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"

namespace zuna {
namespace {

void twenty_devices() {
  modals::device_lists() = {};
  modals::device_source() = {[](const audio::MediaEngine&) {
                               std::vector<std::string> in, out;
                               for (int i = 0; i < 8; ++i) in.push_back("Microfone " + std::to_string(i + 1));
                               for (int i = 0; i < 8; ++i) out.push_back("Saída de áudio " + std::to_string(i + 1));
                               return std::pair{in, out};
                             },
                             [] {
                               std::vector<modals::PickerOption> cams;
                               for (int i = 0; i < 4; ++i)
                                 cams.push_back({"/dev/video" + std::to_string(i), "Câmera " + std::to_string(i + 1)});
                               return cams;
                             }};
}

void BM_SettingsVoiceFrame(benchmark::State& state) {
  twenty_devices();
  bench::ShotApp app("settings-voice");
  twenty_devices();  // the shot put its own two-device lists in
  app->advance(std::chrono::milliseconds(300));
  bench::time_frames(state, app.demo(), 0, [&](int i) {
    app->core.update(app->app, [i](Core& k, gui::Context<Core>& cx) {
      k.media.mic_level = 0.4f + 0.35f * std::sin(float(i) * 0.3f);
      k.media.speaking = true;
      cx.notify();
    });
  });
  modals::device_lists() = {};
  modals::device_source() = modals::device_readers();
}
BENCHMARK(BM_SettingsVoiceFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
