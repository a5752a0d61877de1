#include "zuna-media/src/music/event_sounds.hpp"

namespace zuna::music {

EventSoundTable& event_sounds() {
  static EventSoundTable table;
  return table;
}

}  // namespace zuna::music
