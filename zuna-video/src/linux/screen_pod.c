/*
 * Builds the format offer for the screen stream and reads back the format that was negotiated.
 * Pixel formats leave here as plain numbers that on_param_changed casts to ScreenPixels, so the
 * two lists must stay in step.
 */
#include "zuna-video/src/linux/screen_pod.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

/* The returned pod points into buf; it is NULL when the object does not fit. */
const struct spa_pod* zuna_screen_format_pod(uint8_t* buf, size_t size, uint32_t rate) {
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buf, (uint32_t)size);
  /* The first value of each choice is its default, which is why BGRx appears twice and the count
     is 5. The frame rate is a preference within 0 to 240, so buffers may come faster than rate and
     take has to pace them. */
  return spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
      SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                             SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size,
      SPA_POD_CHOICE_RANGE_Rectangle(&SPA_RECTANGLE(1920, 1080), &SPA_RECTANGLE(1, 1),
                                     &SPA_RECTANGLE(8192, 8192)),
      SPA_FORMAT_VIDEO_framerate,
      SPA_POD_CHOICE_RANGE_Fraction(&SPA_FRACTION(rate, 1), &SPA_FRACTION(0, 1),
                                    &SPA_FRACTION(240, 1)));
}

int zuna_screen_parse_format(const struct spa_pod* param, uint32_t* pixels, uint32_t* width,
                             uint32_t* height) {
  uint32_t media_type = 0, media_subtype = 0;
  struct spa_video_info_raw info;
  int r;
  *pixels = 0;
  *width = 0;
  *height = 0;
  if (param == NULL) return -1;
  r = spa_format_parse(param, &media_type, &media_subtype);
  if (r < 0) return r;
  if (media_type != SPA_MEDIA_TYPE_video || media_subtype != SPA_MEDIA_SUBTYPE_raw) return -1;
  /* Fields that the parser does not reach stay 0, and the switch below maps format 0 to unknown. */
  spa_zero(info);
  r = spa_format_video_raw_parse(param, &info);
  /* A format that does not parse leaves what the parser filled. */
  switch (info.format) {
    case SPA_VIDEO_FORMAT_BGRx: *pixels = 1; break;
    case SPA_VIDEO_FORMAT_BGRA: *pixels = 2; break;
    case SPA_VIDEO_FORMAT_RGBx: *pixels = 3; break;
    case SPA_VIDEO_FORMAT_RGBA: *pixels = 4; break;
    default: *pixels = 0; break;
  }
  *width = info.size.width;
  *height = info.size.height;
  return r < 0 ? r : 0;
}
