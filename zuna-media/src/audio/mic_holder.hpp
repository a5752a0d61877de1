// Which other program records from the microphone, read from the kernel's sound status files
// (`proc/asound/card*/pcm*c/sub*/status` under a root, "/" on a running system): a running
// capture substream names the thread that opened it (`owner_pid`), whose process gives the name
// (`proc/<pid>/status` Tgid, then `proc/<tgid>/comm`). No library is needed.
//
// Only programs that open the card itself show up: a sound server (PipeWire, PulseAudio, JACK)
// owns the card for all of its clients and is never named here: the device thread asks
// PipeWire's registry for those (zuna-video/src/linux_audio/mic_streams.hpp). For an ALSA device on one card ("hw:1,0", "plughw:CARD=USB,DEV=0") only
// that card's substreams count; for a server's plug ("default", "pipewire", "pulse") every card's.
//
// Thread contract: a pure function over the files; any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::audio {

// The card an ALSA device name opens: its index, or its id (as in the card's `id` file); none
// for a name without a card.
std::optional<std::string> alsa_card_of(std::string_view device);

// The name of the first program other than process `self` and the sound servers that runs a
// capture substream of `device`'s card (of any card without one); empty when its name is
// empty, none when there is no such program.
std::optional<std::string> other_mic_holder(std::string_view device, pid_t self,
                                            const std::filesystem::path& root = "/");

}  // namespace zuna::audio
