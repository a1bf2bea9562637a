#pragma once
// Names of the files the program keeps beside another ("<page>:original", "<archive>:journal"). A
// name near the file system's limit leaves no room for such a tail, so a long one is shortened the
// same way every time: whoever looks for the sibling later finds it from the file's name alone.

#include <cstddef>
#include <string>

namespace corvane {

// The most bytes a file name may have on the file systems the program writes to.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The path of the sibling named as the file with tail after it ("a.html" and ":original" give
// "a.html:original"). When that name, with reserve more bytes a caller may add later, would pass
// kMaxFileNameBytes, the file name's beginning (cut on a UTF-8 character boundary) and "~" with a
// hash of the whole name stand before the tail. Empty for an empty path.
std::string SiblingPath(const std::string& path, const std::string& tail, std::size_t reserve = 0);

}  // namespace corvane
