#include "PathText.h"

namespace kv {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // escape of byte b is kEscapeBase + b (b >= 0x80)

bool IsEscape(char16_t u) {
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0 when the
// bytes there are not one (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF,
// or cut short).
int Utf8Sequence(std::string_view bytes, size_t i, char32_t* code) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char c = at(i);
    const size_t left = bytes.size() - i;
    if (c >= 0xC2 && c <= 0xDF) {
        if (left < 2 || !IsContinuation(at(i + 1))) return 0;
        *code = (char32_t(c & 0x1F) << 6) | (at(i + 1) & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2))) return 0;
        const char32_t cp =
            (char32_t(c & 0x0F) << 12) | (char32_t(at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        *code = cp;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2)) ||
            !IsContinuation(at(i + 3)))
            return 0;
        const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(at(i + 1) & 0x3F) << 12) |
                            (char32_t(at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        *code = cp;
        return 4;
    }
    return 0;
}

// Writes the UTF-8 form of cp at w; returns the end.
char* PutUtf8(char* w, char32_t cp) {
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

}  // namespace

QString TextFromBytes(std::string_view bytes) {
    QString text;
    AppendTextFromBytes(text, bytes);
    return text;
}

void AppendTextFromBytes(QString& text, std::string_view bytes) {
    // Each byte gives at most one unit (a four-byte sequence gives two).
    text.reserve(text.size() + static_cast<qsizetype>(bytes.size()));
    size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    text.append(QLatin1StringView(bytes.data(), static_cast<qsizetype>(ascii)));
    for (size_t i = ascii; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text.append(QChar(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int n = Utf8Sequence(bytes, i, &cp);
        if (n == 0) {
            text.append(QChar(static_cast<char16_t>(kEscapeBase + c)));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(cp)));
            text.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text.append(QChar(static_cast<char16_t>(cp)));
        }
        i += static_cast<size_t>(n);
    }
}

std::string BytesFromText(QStringView text) {
    std::string out;
    AppendBytesFromText(out, text);
    return out;
}

void AppendBytesFromText(std::string& out, QStringView text) {
    // At most three bytes a unit (a pair of units gives four); written in place, then cut to
    // what was written.
    const size_t start = out.size();
    out.resize(start + 3 * static_cast<size_t>(text.size()));
    char* const begin = out.data() + start;
    char* w = begin;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Runs of ASCII, which most text is, in a loop of their own.
        while (i < n && p[i] < 0x80) *w++ = static_cast<char>(p[i++]);
        if (i == n) break;
        const char16_t u = p[i];
        if (IsEscape(u)) {
            *w++ = static_cast<char>(u - kEscapeBase);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            w = PutUtf8(w, QChar::surrogateToUcs4(u, p[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            *w++ = '?';
        } else {
            w = PutUtf8(w, u);
        }
    }
    out.resize(start + static_cast<size_t>(w - begin));
}

QString ShownText(QStringView text) {
    QString shown = text.toString();
    for (QChar& c : shown) {
        if (IsEscape(c.unicode())) c = QChar(static_cast<char16_t>(c.unicode() - kEscapeBase));
    }
    return shown;
}

QString ShownBytes(std::string_view bytes) {
    return ShownText(TextFromBytes(bytes));
}

}  // namespace kv
