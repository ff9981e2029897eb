#pragma once
// The run log's records as text: the names of its events and fields, for the two that
// write them. The emulated PC's run log (platform/capture/run_log.cpp) writes every
// record; the DOS probe (platform/dos/probe.cpp) writes the same records from DOS, leaving
// out the times it has no way of knowing and adding figures of its own. Each writes a
// record as its event, then its fields in the order below, then the end:
//
//   {"event":"refresh","n":N,"t":T,"mode":"0xMM","video_crc32":"CRC","dac_crc32":"CRC"}
//   {"event":"tick","n":M,"t":T}
//   {"event":"opl","t":T,"reg":R,"val":V}
//   {"event":"exit","t":T,"code":C,"mode":"0xMM","video_crc32":"CRC","dac_crc32":"CRC",
//    "timer_divisor":D}
//
// T: virtual seconds; MM: the video mode, 2 lowercase hex digits; CRC: zlib's CRC-32,
// 8 lowercase hex digits, given in mode 0x13 only. What each writes between these pieces
// is checked by the DOS tests, which compare the two logs record for record.

namespace platform::run_log {

// A record's start, up to its first field.
inline constexpr char refresh_event[] = "{\"event\":\"refresh\"";
inline constexpr char tick_event[] = "{\"event\":\"tick\"";
inline constexpr char opl_event[] = "{\"event\":\"opl\"";
inline constexpr char exit_event[] = "{\"event\":\"exit\"";

// A field, up to its value.
inline constexpr char field_n[] = ",\"n\":";
inline constexpr char field_t[] = ",\"t\":";
inline constexpr char field_reg[] = ",\"reg\":";
inline constexpr char field_val[] = ",\"val\":";
inline constexpr char field_code[] = ",\"code\":";
inline constexpr char field_mode[] = ",\"mode\":";
inline constexpr char field_video_crc32[] = ",\"video_crc32\":";
inline constexpr char field_dac_crc32[] = ",\"dac_crc32\":";
inline constexpr char field_timer_divisor[] = ",\"timer_divisor\":";

// A record's end.
inline constexpr char record_end[] = "}";

}  // namespace platform::run_log
