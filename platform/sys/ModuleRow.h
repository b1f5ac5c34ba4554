#pragma once
// The texts of a module's grid row, from its path, usage and file facts:
//   name TAB directory TAB " 0000" TAB 0000000 TAB mm/dd/yyyy TAB hh:mma
// The path's control characters (TAB, CR, LF and the other C0 characters, DEL) show as "?", so
// that a row always has its seven fields and one line.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

// mm/dd/yyyy of a DOS-packed date: years since 1980 bits 15-9, month 8-5, day 4-0.
inline constexpr size_t kDateTextSize = 11;
// hh:mm:ss, or hh:mm and "a" or "p", of a DOS-packed time: hour bits 15-11, minute 10-5,
// two-second count 4-0.
inline constexpr size_t kTimeTextSize = 9;

// Each writes its text and a NUL into out and returns the length without the NUL.
size_t DosDateText(uint16_t date, char* out);
size_t DosTimeText(uint16_t time, bool twelveHour, char* out);
// text with each control character written as "?".
size_t CleanedText(std::string_view text, char* out);

// The row of a module into out, which holds at least path.size() + kRowFixedSize bytes: the
// name and directory are the path's bytes, and the rest is five TABs, the usage (" 65535" at
// most), size (10 digits), date, time and the NUL.
inline constexpr size_t kRowFixedSize = 40;
size_t ModuleRowText(std::string_view path, uint16_t usage, uint32_t size, uint16_t date,
                     uint16_t time, char* out);

}  // namespace kv
