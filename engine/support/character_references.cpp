/*
 * Turns HTML character references in a string into UTF-8. DecodeCharacterReferences visits each
 * "&" and passes "&#" forms to ReadNumeric and the rest to ReadNamed. ReadNumeric parses digits
 * with DigitValue and maps the value through NumericCode. ReadNamed looks up the text before ";"
 * with NamedCode, searching kOtherNames and then kLatin1Names. A reference that is not recognised
 * leaves its "&" as plain text. All tables are constexpr, and no state outlives a call.
 */
#include "engine/support/character_references.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/rtl/utf8_text.h"

namespace corvane {

namespace {

// NumericCode gives this for 0, for surrogates and for values past U+10FFFF, including the
// 0x110000 that ReadNumeric clamps to.
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
// A reference longer than this cannot name a character: the scan for its end stops there.
constexpr std::size_t kLongestName = 8;

// The names of U+00A0 to U+00FF, in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// One entry of kOtherNames: a reference name and the code point it decodes to.
struct NamedCharacter {
    std::string_view Name;
    std::uint32_t Code;
};

// Searched before kLatin1Names. No entry has code 0, because NamedCode uses 0 to mean "unknown".
constexpr std::array<NamedCharacter, 15> kOtherNames = {{
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},
    {"apos", '\''},      {"ndash", 0x2013},   {"mdash", 0x2014},   {"lsquo", 0x2018},
    {"rsquo", 0x2019},   {"ldquo", 0x201C},   {"rdquo", 0x201D},   {"bull", 0x2022},
    {"hellip", 0x2026},  {"euro", 0x20AC},    {"trade", 0x2122},
}};

// What browsers show for the references 128 to 159 (Windows-1252); 0 where that code page has none.
constexpr std::array<std::uint32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A linear, case-sensitive search, so "Agrave" and "agrave" are different names. A Latin-1 name's
// index plus 0xA0 is its code: "Agrave" is at index 32, giving 0xC0. Returns 0 for an unknown
// name.
std::uint32_t NamedCode(std::string_view name) {
    for (const NamedCharacter& named : kOtherNames)
        if (named.Name == name) return named.Code;
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i)
        if (kLatin1Names[i] == name) return static_cast<std::uint32_t>(0xA0 + i);
    return 0;
}

std::uint32_t NumericCode(std::uint32_t code) {
    // Checked before validity, so 150 (0x96) reads table slot 22 and gives U+2013. A value whose
    // slot holds 0, such as 0x81, falls through and is returned unchanged.
    if (code >= 0x80 && code < 0xA0 && kWindows1252[code - 0x80] != 0) return kWindows1252[code - 0x80];
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacementCharacter;
    return code;
}

// Returns -1 for any byte that is not a digit in the chosen base; the letters a-f and A-F count
// only when hex is set.
int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The numeric reference after "&#" at `at`: its character and the position after it; false when
// no digit follows.
bool ReadNumeric(const std::string& text, std::size_t at, std::uint32_t& code, std::size_t& after) {
    // An "x" or "X" right after "&#" selects hexadecimal, and the digits start one byte later.
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    std::size_t i = hex ? at + 1 : at;
    const std::size_t first_digit = i;
    std::uint64_t value = 0;
    for (int digit; i < text.size() && (digit = DigitValue(text[i], hex)) >= 0; ++i)
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
    // "&#;" and "&#x;" have no digits. The caller then keeps the "&" and everything after it as
    // text.
    if (i == first_digit) return false;
    code = NumericCode(static_cast<std::uint32_t>(value));
    // A ";" is consumed when present. Otherwise the reference ends at the first non-digit, so
    // "&#38abc" becomes "&abc".
    after = i < text.size() && text[i] == ';' ? i + 1 : i;
    return true;
}

// The named reference after "&" at `at`, ended by ";": its character and the position after it.
bool ReadNamed(const std::string& text, std::size_t at, std::uint32_t& code, std::size_t& after) {
    const std::size_t semicolon = text.find(';', at);
    // Rejects a missing ";", an empty name ("&;") and any name longer than kLongestName.
    if (semicolon == std::string::npos || semicolon == at || semicolon - at > kLongestName) return false;
    code = NamedCode(std::string_view(text).substr(at, semicolon - at));
    after = semicolon + 1;
    // For an unknown name, code and after are still written, but the false result makes the caller
    // ignore them.
    return code != 0;
}

}  // namespace

std::string DecodeCharacterReferences(const std::string& text) {
    std::size_t amp = text.find('&');
    // Without any "&", the text is returned as it is, with no rebuilding.
    if (amp == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    // Start of the part of text not yet appended to out; undecoded references stay inside this
    // part.
    std::size_t copied = 0;
    for (; amp != std::string::npos; amp = text.find('&', amp + 1)) {
        std::uint32_t code = 0;
        std::size_t after = 0;
        const bool numeric = amp + 1 < text.size() && text[amp + 1] == '#';
        // On failure, the next search starts one byte on, and the "&" is copied later with the
        // surrounding text.
        if (!(numeric ? ReadNumeric(text, amp + 2, code, after) : ReadNamed(text, amp + 1, code, after))) continue;
        out.append(text, copied, amp - copied);
        AppendUtf8(out, code);
        copied = after;
        // The next search begins at after, so decoded text is never decoded again. "&amp;lt;"
        // becomes "&lt;", not "<".
        amp = after - 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace corvane
