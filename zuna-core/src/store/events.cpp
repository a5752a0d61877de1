/*
 * Converts the audio engine's events into the store's own event type and posts them to the store's
 * channel as Media events, through a callback that owns its sender.
 */
#include "zuna-core/src/store/events.hpp"

namespace zuna::store {

MediaEvent media_event_of(const audio::MediaEvent& e) {
  struct Convert {
    MediaEvent operator()(const audio::MediaEvent::StatusChanged&) const {
      return MediaEvent{MediaEvent::StatusChanged{}};
    }
    MediaEvent operator()(const audio::MediaEvent::LocalSpeaking& s) const {
      return MediaEvent{MediaEvent::Speaking{s.speaking}};
    }
    MediaEvent operator()(const audio::MediaEvent::DirectSignal& s) const {
      return MediaEvent{MediaEvent::Signal{s.to, s.data}};
    }
    MediaEvent operator()(const audio::MediaEvent::Resync&) const {
      return MediaEvent{MediaEvent::Resync{}};
    }
  };
  // The visitor has no catch-all, so a new kind of engine event does not compile until it is
  // mapped here.
  return std::visit(Convert{}, e.value);
}

audio::ChangeCallback forward_media_event(StoreEventSender events) {
  return [events = std::move(events)](const audio::MediaEvent& e) {
    (void)events.send(StoreEvent{StoreEvent::Media{media_event_of(e)}});
  };
}

}  // namespace zuna::store
