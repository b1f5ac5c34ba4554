/*
 * Builds the tab-separated text of a module's grid row in a buffer that the caller supplies. Each
 * helper writes at the position it is given, ends with a NUL and returns the length without it, so
 * the next piece starts on that NUL and overwrites it. No buffer size is passed in, so the caller
 * must allow for the longest text beforehand.
 */
#include "ModuleRow.h"

#include <cstring>

#include "FileFind.h"

namespace kv {

namespace {

// Writes value in decimal, zero-filled to at least minDigits digits, and a NUL; returns the
// number of characters written. A 32-bit value has at most 10 digits.
size_t Decimal(char* out, uint32_t value, int minDigits) {
    char digits[10];
    int n = 0;
    // Runs once even for 0, which must give one digit. The digits come out lowest first and are
    // copied in reverse below.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t length = 0;
    for (int pad = minDigits - n; pad > 0; --pad) out[length++] = '0';
    while (n > 0) out[length++] = digits[--n];
    out[length] = '\0';
    return length;
}

}  // namespace

// 0x5a6f gives 03/15/2025: year count 45, month 3, day 15.
size_t DosDateText(uint16_t date, char* out) {
    size_t n = Decimal(out, (date >> 5) & 0x0f, 2);
    out[n++] = '/';
    n += Decimal(out + n, date & 0x1f, 2);
    out[n++] = '/';
    return n + Decimal(out + n, (date >> 9) + 1980u, 4);
}

size_t DosTimeText(uint16_t time, bool twelveHour, char* out) {
    unsigned hour = time >> 11;
    char half = 'a';
    // 12 is not past noon here: 12:40 shows as 12:40a.
    if (twelveHour && hour > 12) {
        hour -= 12;
        half = 'p';
    }
    size_t n = Decimal(out, hour, 2);
    out[n++] = ':';
    n += Decimal(out + n, (time >> 5) & 0x3f, 2);
    if (twelveHour) {
        out[n++] = half;
    } else {
        out[n++] = ':';
        n += Decimal(out + n, (time & 0x1fu) * 2, 2);
    }
    // The letter has overwritten the NUL that Decimal left.
    out[n] = '\0';
    return n;
}

size_t CleanedText(std::string_view text, char* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    out[text.size()] = '\0';
    return text.size();
}

size_t ModuleRowText(std::string_view path, uint16_t usage, uint32_t size, uint16_t date,
                     uint16_t time, char* out) {
    const std::string_view name = FileNamePart(path);
    size_t n = CleanedText(name, out);
    out[n++] = '\t';
    n += CleanedText(path.substr(0, path.size() - name.size()), out + n);
    out[n++] = '\t';
    out[n++] = ' ';
    n += Decimal(out + n, usage, 4);
    out[n++] = '\t';
    n += Decimal(out + n, size, 7);
    out[n++] = '\t';
    n += DosDateText(date, out + n);
    out[n++] = '\t';
    return n + DosTimeText(time, true, out + n);
}

}  // namespace kv
