/*
 * Offers one fixed raw audio format as a pod and reads the rate and channel count back out of the
 * negotiated one.
 */
#include "zuna-video/src/linux_audio/audio_pod.h"

#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>

/* The pod lies inside buf, so buf must outlive every use of the returned pointer. */
const struct spa_pod* zuna_audio_format_pod(uint8_t* buf, size_t size) {
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buf, (uint32_t)size);
  struct spa_audio_info_raw info = SPA_AUDIO_INFO_RAW_INIT(.format = SPA_AUDIO_FORMAT_F32_LE,
                                                           .rate = 48000, .channels = 2);
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  return spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info);
}

void zuna_audio_parse_format(const struct spa_pod* param, uint32_t* rate, uint32_t* channels) {
  struct spa_audio_info_raw info;
  /* Without this, fields the parse does not set would hold garbage. */
  spa_zero(info);
  *rate = 0;
  *channels = 0;
  if (param == NULL) return;
  spa_format_audio_raw_parse(param, &info); /* a partial parse keeps what was read */
  *rate = info.rate;
  *channels = info.channels;
}
