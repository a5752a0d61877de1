// The callback through which the audio engine reports to the store. It runs on the engine's
// threads and only touches the event channel. (The gateway task's counterpart,
// forward_gateway_event, lives with the gateway link.)
#pragma once

#include "zuna-core/src/store_event.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna::store {

// Each engine event becomes StoreEvent::Media on a clone of the sender; a closed receiver
// drops it.
audio::ChangeCallback forward_media_event(StoreEventSender events);

// The engine's own event as the store's event type.
MediaEvent media_event_of(const audio::MediaEvent& e);

}  // namespace zuna::store
