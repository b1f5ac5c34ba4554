// English names of the language identifiers of the platform's published table, as
// VerLanguageName gives them. Identifier = primary language | (sublanguage << 10).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "VersionApi.h"

namespace kv {
namespace {

// One row of the lookup table: an exact identifier and the text returned for it.
struct LanguageName {
    // The whole 16-bit identifier, sublanguage included: 0x0807 is primary language 0x07 with
    // sublanguage 2, since 2 << 10 is 0x0800.
    uint16_t id;
    const char* name;
};

// After four special rows the table is grouped by primary language, the low ten bits, and not
// sorted by the whole number: 0x4001 stands before 0x0402. A binary search on id would therefore
// miss rows; VerLanguageName scans from the top and takes the first match. The primary part alone
// does not settle a name: 0x041A, 0x081A and 0x141A share 0x1A yet are Croatian, Serbian and
// Bosnian. Row order is also the order in which KnownLanguageNames lists the texts.
constexpr LanguageName kLanguages[] = {
    {0x0000, "Language Neutral"},
    {0x007F, "Invariant Language"},
    {0x0400, "Process Default Language"},
    {0x0800, "System Default Language"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0801, "Arabic (Iraq)"},
    {0x0C01, "Arabic (Egypt)"},
    {0x1001, "Arabic (Libya)"},
    {0x1401, "Arabic (Algeria)"},
    {0x1801, "Arabic (Morocco)"},
    {0x1C01, "Arabic (Tunisia)"},
    {0x2001, "Arabic (Oman)"},
    {0x2401, "Arabic (Yemen)"},
    {0x2801, "Arabic (Syria)"},
    {0x2C01, "Arabic (Jordan)"},
    {0x3001, "Arabic (Lebanon)"},
    {0x3401, "Arabic (Kuwait)"},
    {0x3801, "Arabic (U.A.E.)"},
    {0x3C01, "Arabic (Bahrain)"},
    {0x4001, "Arabic (Qatar)"},
    {0x0402, "Bulgarian (Bulgaria)"},
    {0x0403, "Catalan (Catalan)"},
    {0x0404, "Chinese (Taiwan)"},
    {0x0804, "Chinese (PRC)"},
    {0x0C04, "Chinese (Hong Kong S.A.R.)"},
    {0x1004, "Chinese (Singapore)"},
    {0x1404, "Chinese (Macao S.A.R.)"},
    {0x0405, "Czech (Czech Republic)"},
    {0x0406, "Danish (Denmark)"},
    {0x0407, "German (Germany)"},
    {0x0807, "German (Switzerland)"},
    {0x0C07, "German (Austria)"},
    {0x1007, "German (Luxembourg)"},
    {0x1407, "German (Liechtenstein)"},
    {0x0408, "Greek (Greece)"},
    {0x0409, "English (United States)"},
    {0x0809, "English (United Kingdom)"},
    {0x0C09, "English (Australia)"},
    {0x1009, "English (Canada)"},
    {0x1409, "English (New Zealand)"},
    {0x1809, "English (Ireland)"},
    {0x1C09, "English (South Africa)"},
    {0x2009, "English (Jamaica)"},
    {0x2409, "English (Caribbean)"},
    {0x2809, "English (Belize)"},
    {0x2C09, "English (Trinidad and Tobago)"},
    {0x3009, "English (Zimbabwe)"},
    {0x3409, "English (Philippines)"},
    {0x4009, "English (India)"},
    {0x4409, "English (Malaysia)"},
    {0x4809, "English (Singapore)"},
    {0x040A, "Spanish (Spain, Traditional Sort)"},
    {0x080A, "Spanish (Mexico)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
    {0x100A, "Spanish (Guatemala)"},
    {0x140A, "Spanish (Costa Rica)"},
    {0x180A, "Spanish (Panama)"},
    {0x1C0A, "Spanish (Dominican Republic)"},
    {0x200A, "Spanish (Venezuela)"},
    {0x240A, "Spanish (Colombia)"},
    {0x280A, "Spanish (Peru)"},
    {0x2C0A, "Spanish (Argentina)"},
    {0x300A, "Spanish (Ecuador)"},
    {0x340A, "Spanish (Chile)"},
    {0x380A, "Spanish (Uruguay)"},
    {0x3C0A, "Spanish (Paraguay)"},
    {0x400A, "Spanish (Bolivia)"},
    {0x440A, "Spanish (El Salvador)"},
    {0x480A, "Spanish (Honduras)"},
    {0x4C0A, "Spanish (Nicaragua)"},
    {0x500A, "Spanish (Puerto Rico)"},
    {0x540A, "Spanish (United States)"},
    {0x040B, "Finnish (Finland)"},
    {0x040C, "French (France)"},
    {0x080C, "French (Belgium)"},
    {0x0C0C, "French (Canada)"},
    {0x100C, "French (Switzerland)"},
    {0x140C, "French (Luxembourg)"},
    {0x180C, "French (Monaco)"},
    {0x040D, "Hebrew (Israel)"},
    {0x040E, "Hungarian (Hungary)"},
    {0x040F, "Icelandic (Iceland)"},
    {0x0410, "Italian (Italy)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0411, "Japanese (Japan)"},
    {0x0412, "Korean (Korea)"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0414, "Norwegian, Bokmal (Norway)"},
    {0x0814, "Norwegian, Nynorsk (Norway)"},
    {0x0415, "Polish (Poland)"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0816, "Portuguese (Portugal)"},
    {0x0417, "Romansh (Switzerland)"},
    {0x0418, "Romanian (Romania)"},
    {0x0419, "Russian (Russia)"},
    {0x041A, "Croatian (Croatia)"},
    {0x081A, "Serbian (Latin, Serbia)"},
    {0x0C1A, "Serbian (Cyrillic, Serbia)"},
    {0x101A, "Croatian (Bosnia and Herzegovina)"},
    {0x141A, "Bosnian (Latin, Bosnia and Herzegovina)"},
    {0x041B, "Slovak (Slovakia)"},
    {0x041C, "Albanian (Albania)"},
    {0x041D, "Swedish (Sweden)"},
    {0x081D, "Swedish (Finland)"},
    {0x041E, "Thai (Thailand)"},
    {0x041F, "Turkish (Turkey)"},
    {0x0420, "Urdu (Pakistan)"},
    {0x0421, "Indonesian (Indonesia)"},
    {0x0422, "Ukrainian (Ukraine)"},
    {0x0423, "Belarusian (Belarus)"},
    {0x0424, "Slovenian (Slovenia)"},
    {0x0425, "Estonian (Estonia)"},
    {0x0426, "Latvian (Latvia)"},
    {0x0427, "Lithuanian (Lithuania)"},
    {0x0428, "Tajik (Cyrillic, Tajikistan)"},
    {0x0429, "Persian (Iran)"},
    {0x042A, "Vietnamese (Vietnam)"},
    {0x042B, "Armenian (Armenia)"},
    {0x042C, "Azeri (Latin, Azerbaijan)"},
    {0x082C, "Azeri (Cyrillic, Azerbaijan)"},
    {0x042D, "Basque (Basque)"},
    {0x042F, "Macedonian (North Macedonia)"},
    {0x0432, "Setswana (South Africa)"},
    {0x0434, "isiXhosa (South Africa)"},
    {0x0435, "isiZulu (South Africa)"},
    {0x0436, "Afrikaans (South Africa)"},
    {0x0437, "Georgian (Georgia)"},
    {0x0438, "Faroese (Faroe Islands)"},
    {0x0439, "Hindi (India)"},
    {0x043A, "Maltese (Malta)"},
    {0x083C, "Irish (Ireland)"},
    {0x043E, "Malay (Malaysia)"},
    {0x083E, "Malay (Brunei Darussalam)"},
    {0x043F, "Kazakh (Kazakhstan)"},
    {0x0440, "Kyrgyz (Kyrgyzstan)"},
    {0x0441, "Kiswahili (Kenya)"},
    {0x0442, "Turkmen (Turkmenistan)"},
    {0x0443, "Uzbek (Latin, Uzbekistan)"},
    {0x0843, "Uzbek (Cyrillic, Uzbekistan)"},
    {0x0444, "Tatar (Russia)"},
    {0x0445, "Bengali (India)"},
    {0x0446, "Punjabi (India)"},
    {0x0447, "Gujarati (India)"},
    {0x0448, "Oriya (India)"},
    {0x0449, "Tamil (India)"},
    {0x044A, "Telugu (India)"},
    {0x044B, "Kannada (India)"},
    {0x044C, "Malayalam (India)"},
    {0x044E, "Marathi (India)"},
    {0x044F, "Sanskrit (India)"},
    {0x0450, "Mongolian (Cyrillic, Mongolia)"},
    {0x0451, "Tibetan (PRC)"},
    {0x0452, "Welsh (United Kingdom)"},
    {0x0453, "Khmer (Cambodia)"},
    {0x0454, "Lao (Lao P.D.R.)"},
    {0x0456, "Galician (Galician)"},
    {0x0457, "Konkani (India)"},
    {0x045A, "Syriac (Syria)"},
    {0x045B, "Sinhala (Sri Lanka)"},
    {0x045E, "Amharic (Ethiopia)"},
    {0x0461, "Nepali (Nepal)"},
    {0x0462, "Frisian (Netherlands)"},
    {0x0463, "Pashto (Afghanistan)"},
    {0x0464, "Filipino (Philippines)"},
    {0x0465, "Divehi (Maldives)"},
    {0x0468, "Hausa (Latin, Nigeria)"},
    {0x046A, "Yoruba (Nigeria)"},
    {0x046E, "Luxembourgish (Luxembourg)"},
    {0x0470, "Igbo (Nigeria)"},
    {0x047E, "Breton (France)"},
    {0x0480, "Uyghur (PRC)"},
    {0x0481, "Maori (New Zealand)"},
    {0x0482, "Occitan (France)"},
    {0x0483, "Corsican (France)"},
    {0x0485, "Yakut (Russia)"},
    {0x0487, "Kinyarwanda (Rwanda)"},
    {0x0488, "Wolof (Senegal)"},
    {0x048C, "Dari (Afghanistan)"},
    {0x0491, "Scottish Gaelic (United Kingdom)"},
};

}  // namespace

// Copies the name of language into dest as a terminated string, cut to fit size bytes, and returns
// the number of characters written without the terminator. The match is on the full identifier,
// with no fallback to the primary language: 0x0407 gives "German (Germany)", while 0x0007 gives
// "Unknown language (0x0007)". A null dest or a size of zero or less returns 0 and writes nothing.
// A cut is not reported: with size 7, 0x0407 writes "German" and returns 6.
int VerLanguageName(uint16_t language, char* dest, int size) {
    if (dest == nullptr || size <= 0) return 0;
    // Declared at this level because name may point to it until the copy below. The text needs 26
    // bytes with its terminator, since a 16-bit value prints as exactly four hex digits.
    char unknown[32];
    const char* name = nullptr;
    for (const LanguageName& entry : kLanguages) {
        if (entry.id == language) {
            name = entry.name;
            break;
        }
    }
    // An identifier without a row still gets a text, one that shows its number.
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "Unknown language (0x%04X)", language);
        name = unknown;
    }
    // One byte is held back for the terminator; size is at least 1 here, so the subtraction can't
    // go below zero before the cast to an unsigned type. With size 1 the length is 0 and dest
    // becomes an empty string. The names are plain ASCII, so a cut can't split a character.
    size_t length = std::min<size_t>(std::strlen(name), static_cast<size_t>(size - 1));
    std::memcpy(dest, name, length);
    // memcpy took the characters alone, so the end is written here for whole and cut names alike.
    dest[length] = '\0';
    return static_cast<int>(length);
}

// Lists the texts of the table in its order, then one sample of the text for an unknown
// identifier. The caller gets a new vector with its own copies.
std::vector<std::string> KnownLanguageNames() {
    std::vector<std::string> names;
    for (const LanguageName& entry : kLanguages) names.emplace_back(entry.name);
    // Written out by hand, this has to match the format in VerLanguageName, which gives the same
    // text for 0xFFFF because no row has that id. A change to one needs the same change in the
    // other.
    names.emplace_back("Unknown language (0xFFFF)");
    return names;
}

}  // namespace kv
