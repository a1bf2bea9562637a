/*
 * Path and file helpers that treat paths as "/"-separated strings. The name-splitting helpers
 * (DirectoryOf, NameOf, ExtensionOf, FileNameNoExt) feed UniqueFileName and CreateUniqueFile,
 * which both try name, name(0), name(1) and so on. Whole-file reads and writes go through
 * ReadWholeFile and WriteFileAtomic. Their failures become EFOpenError, EFCreateError or a false
 * result. Directory listings are gathered by ListEntries and ordered by SortByName. GetGIFSize
 * walks a GIF's blocks up to the first image descriptor.
 */
#include "engine/support/file_routines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/support/temp_cleanup.h"
#include "engine/support/text_routines.h"
#include "platform/rtl/atomic_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/wildcard.h"

namespace corvane {

// "a/b.txt" gives "a/" and "/x" gives "/". A path without "/" gives empty, so joining dir + name
// still works.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

namespace fs = std::filesystem;

// The text after the last "/", or the whole path when it has none.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a file name, dot included, or empty.
std::string ExtensionOf(const std::string& name) {
    // Only the last dot counts: "a.cvt.b.cvt" gives ".cvt". A name that starts with its only dot,
    // like ".profile", is all extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Orders by CompareText first. Names that CompareText calls equal are then ordered by plain byte
// comparison, so the result is the same on every run.
void SortByName(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}

// Entries of a directory whose kind (following links) passes the test. False when it cannot be read.
template <typename Test>
bool ListEntries(const std::string& directory, Test wanted, std::vector<std::string>& names) {
    std::error_code ec;
    // An empty directory string means the current directory.
    fs::directory_iterator it(directory.empty() ? std::string(".") : directory, ec);
    if (ec) return false;
    // Stepping with an error code makes a failure partway through end the listing with false
    // instead of throwing.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        std::error_code kind_ec;
        // kind_ec is ignored. When the kind cannot be read, is_directory gives false and the entry
        // counts as a non-directory.
        const bool is_dir = it->is_directory(kind_ec);
        const std::string name = it->path().filename().string();
        if (wanted(name, is_dir)) names.push_back(name);
    }
    return !ec;
}

}  // namespace

// The bytes pass through a TStringList, so the result has the line ends that SetText and Text
// give, not the file's own.
std::string LoadTextFile(const std::string& path) {
    std::string data, error;
    if (!ReadWholeFile(path, data, &error)) throw EFOpenError(error);
    TStringList lines;
    lines.SetText(data);
    return lines.Text();
}

namespace {

// The error text from WriteFileAtomic becomes the exception message.
void SaveText(const std::string& path, const std::string& text, const AtomicWriteOptions& options) {
    std::string error;
    if (!WriteFileAtomic(path, text, options, &error)) throw EFCreateError(error);
}

}  // namespace

// Differs from SavePrivateTextFile only in the mode (0644 here) and the second option passed to
// WriteFileAtomic.
void SaveTextFile(const std::string& path, const std::string& text) { SaveText(path, text, {0644, true, false}); }

void SavePrivateTextFile(const std::string& path, const std::string& text) { SaveText(path, text, {0600, false, false}); }

// "dir/a.b.txt" gives "a.b". The extension is taken from the name alone, so dots in directory
// names never count.
std::string FileNameNoExt(const std::string& path) {
    const std::string name = NameOf(path);
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// Only checks which names exist. The name is not reserved, so it can be taken before the caller
// writes; CreateUniqueFile claims the name and its contents in one step.
std::string UniqueFileName(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const std::string name = FileNameNoExt(path);
    const std::string ext = ExtensionOf(NameOf(path));
    // Anything but a directory takes the name, a dangling link too: writing there would follow it.
    const auto taken = [](const std::string& candidate) {
        struct stat st {};
        // lstat does not follow links, so a link counts as taken even when its target is missing.
        return ::lstat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    std::string candidate = dir + name + ext;
    // With "a/report.txt" and "a/report(0).txt" present, the result is "a/report(1).txt".
    for (unsigned long n = 0; taken(candidate); ++n) candidate = dir + name + "(" + std::to_string(n) + ")" + ext;
    return candidate;
}

std::string CreateUniqueFile(const std::string& path, const UniqueFileWriter& write) {
    const std::string dir = DirectoryOf(path);
    const std::string name = FileNameNoExt(path);
    const std::string ext = ExtensionOf(NameOf(path));
    // A temporary's name (the clean-up of a killed run removes it), in the folder: a link stays on
    // its file system.
    std::string aside = dir + kTempPrefix + "new-XXXXXX";
    // mkostemp fills in the Xs in aside itself and creates the file with mode 0600. O_CLOEXEC
    // keeps the descriptor out of child processes. Only the name is needed afterwards, so the
    // descriptor is closed at once.
    const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fd < 0) throw EFCreateError("Cannot create \"" + path + "\": " + std::strerror(errno));
    ::close(fd);
    // The destructor unlinks the temporary on every exit: a return, an exception from write, or
    // EFCreateError. After a successful link the contents survive under the candidate's name,
    // because link added a second name.
    struct RemoveAside {
        const std::string& file;
        ~RemoveAside() { ::unlink(file.c_str()); }
    } remove_aside{aside};
    std::string candidate = dir + name + ext;
    for (unsigned long n = 0;; ++n) {
        // write runs again before each attempt, so the contents can depend on the name being
        // tried. Without write, the temporary stays empty.
        if (write) write(candidate, aside);
        // Never replaces: a file, a directory or a dangling link of the name makes it fail.
        if (::link(aside.c_str(), candidate.c_str()) == 0) return candidate;
        // Only EEXIST moves on to the next name; any other link failure ends the attempt.
        if (errno != EEXIST)
            throw EFCreateError("Cannot create \"" + candidate + "\": " + std::strerror(errno));
        candidate = dir + name + "(" + std::to_string(n) + ")" + ext;
    }
}

std::string CreateUniqueFile(const std::string& path) { return CreateUniqueFile(path, nullptr); }

// Both paths are expanded first. A file directly in the folder gives its bare name, and "/data/x"
// under "/data" gives "x".
std::string CapturedEntryName(const std::string& localFile, const std::string& captureFolder) {
    const std::string full = ExpandFileName(localFile);
    const std::string root = ExpandFileName(captureFolder);
    // Unlike the archive window's RelativePath, letter case counts: on this file system another case is another folder.
    if (root == "/") return full.substr(1);
    // The folder must be followed by "/" and at least one more byte, so "/data2/x" is not taken as
    // lying below "/data".
    if (full.size() > root.size() + 1 && full.compare(0, root.size(), root) == 0 && full[root.size()] == '/')
        return full.substr(root.size() + 1);
    return full;
}

std::string ReplaceInvalidFileChars(const std::string& text, char replacement) {
    std::string out = text;
    for (char& c : out)
        if (std::strchr("\\/:*?\"<>|", c) != nullptr && c != '\0') c = replacement;
    return out;
}

// Decodes each character in turn to classify it. Valid UTF-8 sequences are copied whole, and lone
// bytes are taken as Latin-1.
std::string TitleFileName(const std::string& title, const std::string& ext) {
    std::string name;
    name.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        std::size_t len = Utf8SequenceLength(title, i);
        std::uint32_t code = 0;
        if (len == 0) {
            code = static_cast<unsigned char>(title[i]);  // a page in a one-byte character set
            len = 1;
        } else {
            // Keeps the lead byte's payload bits: 0x7F for one byte, 0x1F for two, 0x0F for three
            // and 0x07 for four. Each continuation byte adds six bits.
            code = static_cast<unsigned char>(title[i]) & (len == 1 ? 0x7F : 0xFF >> (len + 1));
            for (std::size_t k = 1; k < len; ++k) code = code << 6 | (static_cast<unsigned char>(title[i + k]) & 0x3F);
        }
        // C0 controls, DEL and C1 controls become a blank, whether they came from UTF-8 or from a
        // lone byte.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))  // control characters
            name += ' ';
        else if (len > 1 || code < 0x80)
            name.append(title, i, len);
        else  // Latin-1 as UTF-8
            name += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        i += len;
    }
    // The characters a file name may not hold are ASCII: no byte of a longer UTF-8 character is one.
    name = ReplaceInvalidFileChars(name, ' ');
    // The title gets kMaxFileNameBytes minus the extension's length, never below zero. An
    // extension at least that long leaves no room for the title at all.
    return Utf8Prefix(name, kMaxFileNameBytes - std::min(ext.size(), kMaxFileNameBytes)) + ext;
}

std::string ToBackslashes(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// ToSlashes and ToBackslashes swap the separator byte for byte, with nothing else changed.
std::string ToSlashes(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool CopyFileForce(const std::string& source, const std::string& target) {
    struct stat st {};
    std::string data;
    // stat follows links, so a link to a file is copied as that file. Directories and unreadable
    // sources give false before any folder is made.
    if (::stat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !ReadWholeFile(source, data)) return false;
    const std::string dir = DirectoryOf(target);
    if (!dir.empty()) {
        std::error_code ec;
        // The error code keeps a failure here from throwing.
        fs::create_directories(dir, ec);
    }
    // Only the permission bits (& 0777) of the source's mode are carried over.
    return WriteFileAtomic(target, data, AtomicWriteOptions{static_cast<mode_t>(st.st_mode & 0777), true, false});
}

// Each part includes its trailing "/". A leading "/" yields the part "/", and IndexOf
// (case-sensitive) drops repeats.
TStringList PathParts(const std::string& path) {
    TStringList parts;
    parts.SetCaseSensitive(true);
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        const std::string part = path.substr(start, slash + 1 - start);
        if (parts.IndexOf(part) < 0) parts.Add(part);
        start = slash + 1;
    }
    return parts;
}

std::string LastPathPart(const std::string& path) {
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos) return {};
    // For "/d/x/t/x/", the last "/" is at 8 and the one before it at 6, giving "x/". For "a/", no
    // earlier "/" exists, so the part starts at 0.
    const std::size_t before = last == 0 ? std::string::npos : path.rfind('/', last - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    return path.substr(start, last + 1 - start);
}

TStringList SplitDirs(const std::string& path) {
    TStringList dirs;
    dirs.SetCaseSensitive(true);
    // Prefixes grow strictly in length, so "/a/b/x" gives "/", "/a/", "/a/b/".
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash + 1);
        if (dirs.IndexOf(prefix) < 0) dirs.Add(prefix);
    }
    return dirs;
}

std::string UpPrefix(const std::string& path) {
    std::string prefix;
    // "/a/b/x" has three prefixes, so the result is "../../../".
    for (int i = SplitDirs(path).Count(); i > 0; --i) prefix += "../";
    return prefix;
}

// All names are gathered before the list is cleared, so a failed read leaves list as it was.
bool ListFiles(const std::string& directory, const std::string& mask, TStringList& list) {
    std::vector<std::string> names;
    const bool ok = ListEntries(
        directory,
        [&mask](const std::string& name, bool is_dir) {
            return !is_dir && WildcardMatch(mask, name, DotStarRule::ExtensionOptional);
        },
        names);
    if (!ok) return false;
    SortByName(names);
    list.Clear();
    for (const auto& name : names) list.Add(name);
    return true;
}

bool ListSubdirs(const std::string& directory, TStringList& list) {
    std::vector<std::string> names;
    // is_directory follows links, so a link to a directory is listed as a subdirectory.
    if (!ListEntries(directory, [](const std::string&, bool is_dir) { return is_dir; }, names)) return false;
    SortByName(names);
    list.Clear();
    for (const auto& name : names) list.Add(name);
    return true;
}

GIFSize GetGIFSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const auto read = [&in](unsigned char* buffer, std::size_t count) {
        in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(in.gcount()) == count;
    };
    const auto skip = [&in](std::size_t count) {
        in.seekg(static_cast<std::streamoff>(count), std::ios::cur);
        return static_cast<bool>(in);
    };

    // Header (6) and logical screen descriptor (7).
    unsigned char header[13];
    // Only the "GIF" signature is checked; the version bytes are not.
    if (!read(header, sizeof header) || std::memcmp(header, "GIF", 3) != 0) return {};
    // Bit 0x80 of the packed byte marks a global colour table of 3 << (N + 1) bytes. With N = 7,
    // 768 bytes are skipped.
    if (header[10] & 0x80) {
        if (!skip(3u << ((header[10] & 7) + 1))) return {};
    }
    for (;;) {
        unsigned char introducer = 0;
        if (!read(&introducer, 1)) return {};
        if (introducer == 0x2C) {
            // Image descriptor: left, top, width, height (little-endian words), flags.
            unsigned char desc[9];
            if (!read(desc, sizeof desc)) return {};
            GIFSize size;
            // Width and height are little-endian words: bytes 0x40, 0x01 give 320.
            size.Width = static_cast<std::uint16_t>(desc[4] | desc[5] << 8);
            size.Height = static_cast<std::uint16_t>(desc[6] | desc[7] << 8);
            return size;
        }
        if (introducer != 0x21) return {};  // the trailer 0x3B or damage: no image
        unsigned char label = 0;
        // The label is read but not used, because every extension is skipped the same way.
        if (!read(&label, 1)) return {};
        // Extension data sub-blocks, ended by an empty one.
        for (;;) {
            unsigned char length = 0;
            if (!read(&length, 1)) return {};
            // A zero-length sub-block ends the extension, and the loop reads the next introducer.
            if (length == 0) break;
            if (!skip(length)) return {};
        }
    }
}

}  // namespace corvane
