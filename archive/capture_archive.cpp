/*
 * Adds captured files to a zip archive, one per call, through one zip component, with the
 * capture's title as the entry's comment. It also lists an archive's entry names and renames an
 * archive file without overwriting another. AddQueuedFile sets the component's fields, runs Add
 * and resets them. The OnFileComment callback reads comment_ while Add runs, so the title is set
 * before that call and cleared after it. last_ keeps the result of the latest add.
 */
#include "archive/capture_archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "archive/zip_paths.h"
#include "engine/support/file_routines.h"

namespace corvane {

namespace {
// operation_ holds this while an add runs, and 0 otherwise.
constexpr int kOperationAdding = 2;
// A title longer than this many chars is cut before it becomes the entry comment.
constexpr std::size_t kCommentLimit = 255;

// Anything but a directory takes a name, a dangling link too.
bool FileOrLinkExists(const std::string& path) {
    // lstat looks at a link itself, not its target.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
}  // namespace

// Compression level 6; no temporary file.
CaptureArchive::CaptureArchive() : zip_(TXceedZip::Create()) {
    // As the archive window's component is set up.
    zip_->Compression = 6;
    zip_->UseTempFile = false;
    zip_->OnFileComment = [this](TXceedZip&, TXcdFileComment& c) { c.Comment = comment_; };
}

// Names the archive and creates its folder. With "/a/b/x.zip" it creates "/a/b" and returns
// whether that is a directory afterwards. A bare name or one directly under "/" returns true at
// once. A failed creation is caught by the directory check.
bool CaptureArchive::OpenArchive(const std::string& zipFile) {
    zip_->ZipFileName = zipFile;
    const std::size_t slash = zipFile.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::error_code error;
    std::filesystem::create_directories(zipFile.substr(0, slash), error);
    return std::filesystem::is_directory(zipFile.substr(0, slash), error);
}

int CaptureArchive::AddQueuedFile(const std::string& zipFile, const std::string& captureFolder,
                                  const std::string& localFile, const std::string& title) {
    operation_ = kOperationAdding;
    comment_ = title.substr(0, kCommentLimit);
    zip_->ZipFileName = zipFile;
    // Entries are named relative to the expanded capture folder, with their subfolders kept
    // (UsePaths); Recurse is off, so only the one file is added.
    zip_->BaseFolder = ExpandFileName(captureFolder);
    zip_->UsePaths = true;
    zip_->Recurse = false;
    zip_->FilesToProcess.Clear();
    zip_->FilesToProcess.Add(CapturedEntryName(localFile, captureFolder));
    const int code = zip_->Add(0);
    // Reset so that later calls on the component do not inherit this add's folder or comment.
    zip_->BaseFolder.clear();
    comment_.clear();
    last_ = ZipResultOf(code, kZipVerbAdding);
    operation_ = 0;
    return code;
}

// True only when the component returned 0.
bool CaptureArchive::AddToArchive(const std::string& zipFile, const std::string& captureFolder,
                                  const std::string& localFile, const std::string& title) {
    return AddQueuedFile(zipFile, captureFolder, localFile, title) == 0;
}

// The component reads this flag while an add runs.
void CaptureArchive::AbortArchive() { zip_->Abort = true; }

// The component follows the rename only when it names this archive.
std::string CaptureArchive::RenameArchive(const std::string& zipFile, const std::string& newName) {
    const std::string target = RenameArchiveFile(zipFile, newName);
    if (!target.empty() && zip_->ZipFileName == zipFile) zip_->ZipFileName = target;
    return target;
}

// A missing, non-regular or empty file gives an empty set without opening it. A separate component
// is used, so the one adding is left as it is.
std::set<std::string> ArchiveEntryNames(const std::string& zipFile) {
    std::set<std::string> names;
    struct stat st {};
    if (::stat(zipFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return names;
    TXceedZipPtr zip = TXceedZip::Create();
    zip->ZipFileName = zipFile;
    zip->FilesToProcess.Add("*.*");
    zip->OnListing = [&names](TXceedZip&, const TXcdFileStats& stats) { names.insert(stats.FileName); };
    const int code = zip->List();
    // A listing that failed proves nothing: its items are fetched whole.
    if (code != XCD_OK && code != XCD_WARN_EMPTY && code != XCD_WARN_NOTHING_TO_DO) names.clear();
    return names;
}

// Renames the archive within its folder. The new name must be non-empty, not "." or "..", and
// without '/'. "report.zip" splits into "report" and ".zip"; ".zip", whose only dot leads, is all
// name. Returns the new path, zipFile when the name is already its own, or empty on failure.
std::string RenameArchiveFile(const std::string& zipFile, const std::string& newName) {
    if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos) return {};
    const std::size_t slash = zipFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : zipFile.substr(0, slash + 1);
    const std::string own = ExpandFileName(zipFile);
    const std::size_t dot = newName.rfind('.');
    const std::string name = dot == std::string::npos || dot == 0 ? newName : newName.substr(0, dot);
    const std::string ext = newName.substr(name.size());
    // Up to 8 tries at a free name; a rename beaten by a file that appears in between starts the
    // search again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The archive's own file does not take its name: a rename to the name it has keeps it.
        std::string target = folder + newName;
        // A taken name gets "(0)", then "(1)" and so on before the extension: "report(0).zip",
        // "report(1).zip".
        for (unsigned long n = 0; ExpandFileName(target) != own && FileOrLinkExists(target); ++n) {
            // The number takes the place of the name's end when the name fills the file system's limit.
            const std::string tail = "(" + std::to_string(n) + ")" + ext;
            // The name is cut on UTF-8 boundaries so name plus tail fits kMaxFileNameBytes;
            // std::min keeps the subtraction from wrapping when the tail alone is longer.
            target = folder + Utf8Prefix(name, kMaxFileNameBytes - std::min(tail.size(), kMaxFileNameBytes)) + tail;
        }
        // The name found is the archive's own, so nothing is renamed.
        if (ExpandFileName(target) == own) return zipFile;
        // Never over a file that appeared since the name was chosen.
        if (renameat2(AT_FDCWD, zipFile.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace corvane
