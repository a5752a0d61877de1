// The local camera: a capture thread ("zuna-camera") over a camera facility, the test camera
// (a moving colour-bar pattern at 30 frames per second) and the device list for the settings
// page. The facility is an interface so the capture's rules run against a scripted device in
// tests; the real one is V4L2 (non-blocking device nodes, libv4lconvert for MJPEG, YUYV, NV12,
// RGB and BGR to packed RGB).
//
// A grab waits at most 100 ms and the stop flag is checked between grabs, and a failed grab
// waits out that time before the next try, so a stalled or unplugged camera neither holds up
// stop_camera on the UI thread nor spins a core.
#pragma once

#include "zuna-video/src/encoder_handle.hpp"
#include "zuna-video/src/engine.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace zuna::video {

using CameraSelector = std::variant<uint32_t, std::string>;
// None → index 0; digits with an optional leading "+" that fit 32 bits → an index; else a name.
CameraSelector parse_camera_selector(const std::optional<std::string>& text);

// "permission", "busy" or "not_found" from the facility's text, a colon, a space and the text.
std::string camera_open_error(const std::string& facility_text);

struct CameraDeviceInfo {
  std::string name;
  std::string description;
  std::string extra;
  std::variant<uint32_t, std::string> index;
};

struct GrabbedFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;  // V4L2 fourcc
  std::vector<uint8_t> bytes;
};

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  virtual std::expected<void, std::string> open_stream() = 0;
  virtual std::string name() const = 0;
  // Waits at most `timeout`; nothing when no frame came in that time.
  virtual std::expected<std::optional<GrabbedFrame>, std::string> grab(
      std::chrono::milliseconds timeout) = 0;
  // Packed 8-bit RGB, rows of width × 3 bytes.
  virtual std::expected<std::vector<uint8_t>, std::string> decode_rgb(const GrabbedFrame& f) = 0;
};

class CameraFacility {
 public:
  virtual ~CameraFacility() = default;
  virtual std::expected<std::vector<CameraDeviceInfo>, std::string> query() = 0;
  // Asks for the format closest to 1280 × 720 at 30 fps, MJPEG preferred.
  virtual std::expected<std::unique_ptr<CameraDevice>, std::string> open(
      const CameraSelector& selector) = 0;
};

// V4L2 over the nodes videoN of `dev_dir`.
std::shared_ptr<CameraFacility> v4l2_camera_facility(std::string dev_dir = "/dev");

struct CameraEntry {
  std::string id;
  std::string name;
  bool operator==(const CameraEntry&) const = default;
};

std::vector<CameraEntry> list_cameras(CameraFacility& facility);
std::vector<CameraEntry> list_cameras();

class CameraCapture final : public LocalCapture {
 public:
  CameraCapture(std::string name, std::shared_ptr<std::atomic<bool>> stop, std::thread thread)
      : name_(std::move(name)), stop_(std::move(stop)), thread_(std::move(thread)) {}
  ~CameraCapture() override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

inline constexpr std::chrono::milliseconds kGrabWait{100};

// Blocks until the device is open (its name) or has failed (the kind rule's text).
std::expected<std::unique_ptr<CameraCapture>, std::string> start_camera_capture(
    std::shared_ptr<CameraFacility> facility, const std::optional<std::string>& selector,
    FrameSink sink);

// The test camera: 1280 × 720, paced to 30 frames per second against its start.
void fake_camera_loop(const std::atomic<bool>& stop, FrameSink sink);
// Frame k of the test pattern.
I420Frame fake_camera_frame(uint64_t k);

}  // namespace zuna::video
