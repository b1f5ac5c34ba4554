#pragma once
// Text that came as bytes and goes back as the same bytes. A path is bytes, not text: a module
// path or a saved list file may hold bytes that are not UTF-8. They travel in a QString as
// escapes, one lone low surrogate U+DC80-U+DCFF for each such byte, so that writing the text
// gives back the bytes it was read from; where the text is shown, each escape shows as its
// Latin-1 character.
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace kv {

// UTF-8 sequences as their characters; every other byte as its escape.
QString TextFromBytes(std::string_view bytes);
// TextFromBytes appended to text, in place when text has room for bytes.size() more units.
void AppendTextFromBytes(QString& text, std::string_view bytes);
// Characters as UTF-8, escapes as their bytes (a stray surrogate that is no escape as "?").
std::string BytesFromText(QStringView text);
// BytesFromText appended to out.
void AppendBytesFromText(std::string& out, QStringView text);
// The text with each escape as the Latin-1 character of its byte, for showing.
QString ShownText(QStringView text);
// Bytes for showing: ShownText of TextFromBytes.
QString ShownBytes(std::string_view bytes);

}  // namespace kv
