#pragma once
// HTML character references turned into the characters they stand for, as a browser reads a page's
// attribute values and its title: "&amp;" is "&", "&#8212;" and "&#x2014;" are an em dash.

#include <string>

namespace corvane {

// The text with every numeric reference (decimal or hexadecimal, the ";" optional as browsers take
// it) and every known named reference (ending in ";") replaced by its character in UTF-8: the five
// of XML, those of Latin-1 and a few common punctuation marks. A reference to no character (0, a
// surrogate, past U+10FFFF) gives U+FFFD; 128 to 159 are read as Windows-1252, as browsers do. An
// unknown name, a lone "&" and every other byte stay as they are.
std::string DecodeCharacterReferences(const std::string& text);

}  // namespace corvane
