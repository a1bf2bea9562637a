/*
 * Picks a free archive name for a new task. TaskDestinations gathers the Destination of each task
 * file. UniqueArchiveName tries the path, then numbered variants, and treats a name as taken when
 * a task was promised it or a non-directory file holds it. OrphanArchive decides which empty files
 * met on the way may be deleted so that their names can be reused.
 */
#include "engine/model/archive_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "engine/support/file_routines.h"
#include "engine/support/zipped_cleanup.h"
#include "platform/inifile/ini_file.h"
#include "platform/rtl/file_lock.h"
#include "platform/rtl/paths.h"

namespace corvane {

std::set<std::string> TaskDestinations(const std::string& tasks_folder) {
    std::set<std::string> destinations;
    for (const std::string& file : OtherTaskFiles(tasks_folder, std::string())) {
        try {
            // A file without a Destination key adds an empty string; OrphanArchive passes over
            // empty entries.
            destinations.insert(TIniFile(file).ReadString("Task", "Destination", ""));
        } catch (const std::exception&) {
            // A task file that cannot be read promises nothing.
        }
    }
    return destinations;
}

bool OrphanArchive(const std::string& path, const std::set<std::string>& destinations) {
    struct stat st {};
    // lstat does not follow links, so a symlink is never an orphan and unlink removes only a plain
    // empty file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
    if (std::time(nullptr) - st.st_mtime < kArchiveClaimSeconds) return false;
    const std::string full = ExpandFileName(path);
    for (const std::string& destination : destinations)
        if (!destination.empty() && ExpandFileName(destination) == full) return false;
    return !TFileLock::HeldByOther(path);
}

std::string UniqueArchiveName(const std::string& path, const std::set<std::string>& promised) {
    const std::string dir = DirectoryOf(path);
    const std::string base = path.substr(dir.size());
    // Only the last dot splits: "site.tar.zip" gives "site.tar" and ".zip". A base without a dot
    // gets no extension, so "site" goes on to "site(0)".
    const std::size_t dot = base.rfind('.');
    const std::string name = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
    const auto taken = [&promised](const std::string& candidate) {
        struct stat st {};
        if (promised.count(candidate) != 0) return true;
        // When unlink fails, the lstat below still finds the file and the name counts as taken.
        if (OrphanArchive(candidate, promised) && ::unlink(candidate.c_str()) == 0) return false;
        return ::lstat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    std::string candidate = path;
    // For "a/site.zip" when site.zip and site(0).zip are both taken, the loop returns
    // "a/site(1).zip".
    for (unsigned long n = 0; taken(candidate); ++n) candidate = dir + name + "(" + std::to_string(n) + ")" + ext;
    return candidate;
}

}  // namespace corvane
