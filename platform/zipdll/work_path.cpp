/*
 * Gives libzip a path to work on inside a fresh hidden folder beside the archive, a hard link to
 * the archive when it exists. Commit moves the result back to the archive's name, and the
 * destructor removes the folder. If setup fails, the path is the archive itself and Commit returns
 * true at once.
 */
#include "platform/zipdll/work_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/rtl/sibling_name.h"
#include "platform/rtl/utf8_text.h"

namespace corvane::zipdll {

namespace {
constexpr std::size_t kLibzipTempTail = 7;
}  // namespace

ArchiveWorkPath::ArchiveWorkPath(std::string archive) : archive_(std::move(archive)), path_(archive_) {
    const std::size_t slash = archive_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : archive_.substr(0, slash + 1);
    const std::string name = archive_.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string pattern = folder + ".corvane:add-XXXXXX";
    // mkdtemp replaces the Xs in pattern, which then names the folder.
    if (name.empty() || ::mkdtemp(pattern.data()) == nullptr) return;
    struct stat st {};
    // Records whether there was an archive to link now and to remove in Commit.
    existed_ = ::lstat(archive_.c_str(), &st) == 0;
    // libzip's temporary file adds ".XXXXXX" to the name: a name near the limit is cut to leave room.
    const std::string link = pattern + "/" + Utf8Prefix(name, kMaxFileNameBytes - kLibzipTempTail);
    if (existed_ && ::link(archive_.c_str(), link.c_str()) != 0) {
        ::rmdir(pattern.c_str());  // libzip then works beside the archive itself
        return;
    }
    folder_ = pattern;
    path_ = link;
}

ArchiveWorkPath::~ArchiveWorkPath() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool ArchiveWorkPath::Commit() {
    if (folder_.empty()) return true;
    struct stat st {};
    // rename puts the work copy over the archive in one step. If the copy is gone, the archive is
    // removed too, and a missing archive counts as done.
    if (::lstat(path_.c_str(), &st) == 0) return ::rename(path_.c_str(), archive_.c_str()) == 0;
    if (errno != ENOENT) return false;
    return !existed_ || ::unlink(archive_.c_str()) == 0 || errno == ENOENT;
}

}  // namespace corvane::zipdll
