/*
 * Holds the settings object App. The constructor reads each persistent value through the RegRead
 * wrappers, plus the active-task list from the tasks folder. Each setter updates its field and
 * writes the value straight back under kSettingsKey. Folder getters read their setting again, fill
 * in a default and create the folder. The active-task list is shared with other processes through
 * a lock file, and NextDueTask walks it to find the next task to run. current_lock_ guards the
 * current task and folders_lock_ guards TempFolder, because worker threads read both.
 */
#include "engine/model/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/run/engine_host.h"
#include "engine/support/file_routines.h"
#include "engine/model/registry_routines.h"
#include "engine/support/system_info.h"
#include "engine/model/task.h"
#include "engine/model/task_lock.h"
#include "engine/model/version.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/file_lock.h"
#include "platform/rtl/paths.h"

namespace corvane {

std::unique_ptr<TCVApp> App;

namespace {

std::string ReadString(const char* name, const std::string& def) {
    return RegRead<std::string>(kSettingsKey, name, def);
}
// Ints go through std::int32_t, so the stored width does not depend on the size of int.
int ReadInt(const char* name, int def) { return RegRead<std::int32_t>(kSettingsKey, name, def); }
bool ReadBool(const char* name, bool def) { return RegRead<bool>(kSettingsKey, name, def); }

void Write(const char* name, const std::string& value) { RegWriteValue(kSettingsKey, name, value); }
void Write(const char* name, int value) { RegWriteValue(kSettingsKey, name, static_cast<std::int32_t>(value)); }
void Write(const char* name, bool value) { RegWriteValue(kSettingsKey, name, value); }

// Empty variables are skipped. With neither CORVANE_HOME nor HOME set, the intranet default
// becomes "/My Intranet/".
std::string HomeFolder() {
    if (const char* corvane_home = std::getenv("CORVANE_HOME"); corvane_home && *corvane_home)
        return WithTrailingSlash(corvane_home);
    if (const char* home = std::getenv("HOME"); home && *home) return WithTrailingSlash(home);
    return "/";
}

// Creates the folder with its missing parents; a folder that cannot be made raises.
void ForceFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code overload reports failure through ec. The is_directory test also catches a
    // path that exists as a plain file.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw std::runtime_error("Cannot create the folder \"" + folder + "\": " + ec.message());
}

// A folder this user alone may use: made 0700 when missing; an existing one must be a real folder
// (not a symlink) owned by this user, and is then narrowed to 0700.
void PrivateFolder(const std::string& folder) {
    // EEXIST is accepted so that an existing folder goes on to the ownership checks below instead
    // of failing here.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the folder \"" + folder + "\": " + std::strerror(errno));
    struct stat st {};
    // lstat makes a symlink fail the S_ISDIR test instead of being followed to a folder that
    // someone else chose.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw std::runtime_error("The temporary folder \"" + folder + "\" is not a private folder of this user");
    // The mode changes only when group or other bits are set.
    if ((st.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
}

}  // namespace

int ClampConnections(int value) {
    // 0 gives 1, 20 gives 16, and 7 stays 7.
    return value < kMinConnections ? kMinConnections : value > kMaxConnections ? kMaxConnections : value;
}
int ClampPriority(int value) {
    return value < kMinPriority ? kMinPriority : value > kMaxPriority ? kMaxPriority : value;
}

std::string ProductUserAgent() {
    return std::string(kProductName) + "/" + kProductVersion + " (+https://corvane.example/)";
}

std::string MapUserAgent(const std::string& choice) {
    // "Anonymous" yields an empty agent; any other text is sent as it stands, as a custom agent.
    if (choice.empty() || choice == "Corvane") return ProductUserAgent();
    if (choice == "Internet Explorer 4.01") return "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)";
    if (choice == "Netscape Navigator 4.05") return "Mozilla/4.05 [en] (Win95; I)";
    if (choice == "Anonymous") return "";
    return choice;
}

std::string DefaultTempFolder() {
    if (const char* corvane_home = std::getenv("CORVANE_HOME"); corvane_home && *corvane_home)
        return WithTrailingSlash(corvane_home) + "temp/Corvane/";
    std::string tmp = "/tmp";
    // TMPDIR is used only when it is absolute; otherwise, or when it is unset, "/tmp" stands.
    if (const char* env = std::getenv("TMPDIR"); env && *env == '/') tmp = env;
    // The uid keeps users on one machine apart: uid 1000 gives "/tmp/corvane-1000".
    const std::string base = WithTrailingSlash(tmp) + "corvane-" + std::to_string(::geteuid());
    // Only this per-user base is vetted, and the CORVANE_HOME branch skips the check. The Corvane
    // subfolder itself is made later by GetTempFolder.
    PrivateFolder(base);
    return base + "/Corvane/";
}

TCVApp::TCVApp() {
    const std::string root = WithTrailingSlash(DataRoot());
    TasksDir = root + "Tasks/";
    ProfilesDir = root + "Profiles/";

    ShowSummary = ReadBool("Show Summary On Completion", true);
    BeepOnCompletion = ReadBool("Beep On Completion", true);
    ZipPropertiesFirst = ReadBool("Zip Properties First", false);
    // Clamping at load keeps an out-of-range stored value from ever reaching the atomic that the
    // dispatch thread reads.
    Connections = ClampConnections(ReadInt("Connections", 5));
    Priority = ClampPriority(ReadInt("Priority", 5));
    UseProxy = ReadBool("Use Proxy", false);
    ProxyAddress = ReadString("Proxy Address", "");
    ProxyPort = ReadString("Proxy Port", "");
    ProxyAuthorization = ReadString("Proxy Authorization", "");
    Language = ReadString("Language", "Native");
    Skin = ReadString("Skin", "Default");
    MaxURLHistory = ReadInt("Max URL History", 20);
    MaxFileHistory = ReadInt("Max File History", 10);

    LastCategory = ReadString("Last Category", "General");
    LastTask = ReadString("Last Task", "General");

    ActiveTasks.SetCaseSensitive(true);  // file paths
    const std::string list = TasksDir + kActiveTasksFile;
    // A missing list file leaves ActiveTasks empty.
    if (std::filesystem::exists(list)) {
        try {
            ActiveTasks.LoadFromFile(list);
        } catch (const std::exception&) {
            ActiveTasks.Clear();  // an unreadable list is an empty one; the next save rewrites it
        }
        // The loop runs backwards so that Delete does not shift entries not yet visited; blank
        // lines of the file are dropped.
        for (int i = ActiveTasks.Count() - 1; i >= 0; --i)
            if (ActiveTasks[i].empty()) ActiveTasks.Delete(i);
    }

    SkinsDir = WithTrailingSlash(ResourcesDir()) + "Skins/";
    DefaultSkinDir = SkinsDir + "Default/";
    // The stored choice is mapped once here; SetUserAgent maps it again whenever it changes.
    UserAgent = MapUserAgent(ReadString("User Agent", ""));
    Browser = ReadString("Browser", "");
}

TCVApp::~TCVApp() = default;

const std::array<std::uint32_t, 4>& TCVApp::Colors() {
    if (!colors_) {
        // A screen with more than 256 colours gets the first palette, any other screen the second.
        // The result is cached in colors_ for later calls.
        if (ScreenColorCount() >= 257)
            colors_ = std::array<std::uint32_t, 4>{0x00663300, 0x00996633, 0x009C6531, 0x00BDCFCE};
        else
            colors_ = std::array<std::uint32_t, 4>{0x005f4000, 0x00804000, 0x00A16000, 0x00C0DCC0};
    }
    return *colors_;
}

std::string TCVApp::GetDownloadsFolder() {
    // The stored value wins over the field, so each call sees the current setting.
    DownloadsFolder = ReadString("Downloads Folder", "");
    // SetDownloadsFolder("") fills in DataRoot + "Downloads/" and stores it, so the default is
    // saved on first use.
    if (DownloadsFolder.empty()) SetDownloadsFolder("");
    ForceFolder(DownloadsFolder);
    return DownloadsFolder;
}

std::string DownloadsFolderOrEmpty() {
    if (!App) return {};
    try {
        return App->GetDownloadsFolder();
    } catch (const std::exception&) {
        return {};
    }
}

std::string TCVApp::GetIntranetFolder() {
    IntranetFolder = ReadString("Local Intranet Folder", "");
    if (IntranetFolder.empty()) SetIntranetFolder("");
    ForceFolder(IntranetFolder);
    return IntranetFolder;
}

std::string TCVApp::GetTempFolder() {
    // Also asked by worker threads for an item's local file, hence the lock around the field.
    std::string folder = ReadString("Temp Folder", "");
    if (folder.empty()) folder = DefaultTempFolder();
    // The marker is written only into a folder made here, so the exit clean-up never deletes a
    // folder that existed before.
    if (!std::filesystem::is_directory(folder)) {
        ForceFolder(folder);
        std::ofstream(folder + kTempFolderMarker) << "made by " << kProductName << "\n";
    }
    // Only the field assignment is locked; the filesystem work runs unlocked.
    std::lock_guard guard(folders_lock_);
    TempFolder = folder;
    return folder;
}

void TCVApp::SetDownloadsFolder(const std::string& path) {
    // A path such as "/data" is stored as "/data/".
    DownloadsFolder = path.empty() ? WithTrailingSlash(DataRoot()) + "Downloads/" : WithTrailingSlash(path);
    Write("Downloads Folder", DownloadsFolder);
}

void TCVApp::SetIntranetFolder(const std::string& path) {
    IntranetFolder = path.empty() ? HomeFolder() + "My Intranet/" : WithTrailingSlash(path);
    Write("Local Intranet Folder", IntranetFolder);
}

void TCVApp::SetTempFolder(const std::string& path) {
    // An empty path keeps the previous setting.
    if (path.empty()) return;
    std::string folder = WithTrailingSlash(path);
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    // With no '/', rfind gives npos and the whole trimmed path is the last component. "/x/tmp"
    // gets kProductName + "/" appended; a folder already named so (by SameText) is kept as it is.
    const std::string last = trimmed.substr(trimmed.rfind('/') == std::string::npos ? 0 : trimmed.rfind('/') + 1);
    if (!SameText(last, kProductName)) folder += std::string(kProductName) + "/";
    {
        std::lock_guard guard(folders_lock_);
        TempFolder = folder;
    }
    Write("Temp Folder", folder);
}

void TCVApp::SetLastCategory(const std::string& name) {
    LastCategory = name.empty() ? "General" : name;
    Write("Last Category", name);
}

std::string TCVApp::GetLastCategory() const { return ReadString("Last Category", "General"); }

void TCVApp::SetLastTask(const std::string& name) {
    LastTask = name.empty() ? "General" : name;
    Write("Last Task", name);
}

std::uint8_t TCVApp::GetSaveMode() const { return static_cast<std::uint8_t>(ReadInt("Save Mode", 0)); }

void TCVApp::SetSaveMode(std::uint8_t mode) {
    SaveMode = mode;
    Write("Save Mode", static_cast<int>(mode));
}

void TCVApp::SetShowSummary(bool value) {
    ShowSummary = value;
    Write("Show Summary On Completion", value);
}
void TCVApp::SetBeepOnCompletion(bool value) {
    BeepOnCompletion = value;
    Write("Beep On Completion", value);
}
void TCVApp::SetUseProxy(bool value) {
    UseProxy = value;
    Write("Use Proxy", value);
}
void TCVApp::SetConnections(int value) {
    Connections = ClampConnections(value);
    // The clamped value is written, not the argument, so the stored value and the field always
    // agree.
    Write("Connections", Connections.load());
}
void TCVApp::SetMaxURLHistory(int value) {
    MaxURLHistory = value;
    Write("Max URL History", value);
}
void TCVApp::SetMaxFileHistory(int value) {
    MaxFileHistory = value;
    Write("Max File History", value);
}
void TCVApp::SetProxyAddress(const std::string& value) {
    ProxyAddress = value;
    Write("Proxy Address", value);
}
void TCVApp::SetProxyPort(const std::string& value) {
    ProxyPort = value;
    Write("Proxy Port", value);
}
void TCVApp::SetProxyAuthorization(const std::string& value) {
    ProxyAuthorization = value;
    Write("Proxy Authorization", value);
}
void TCVApp::SetLanguage(const std::string& value) {
    Language = value;
    Write("Language", value);
}
void TCVApp::SetSkin(const std::string& value) {
    Skin = value;
    Write("Skin", value);
}

void TCVApp::SetPriority(int value) {
    Priority = ClampPriority(value);
    Write("Priority", Priority.load());
    // The picked counters are atomics, so they can be zeroed while workers of the current task
    // update them.
    if (auto task = GetCurrentTask()) {
        task->PagesPicked = 0;
        task->ResourcesPicked = 0;
    }
}

void TCVApp::SetUserAgent(const std::string& choice) {
    // The raw choice is stored so that a settings window can show it; the field holds the mapped
    // agent.
    Write("User Agent", choice);
    UserAgent = MapUserAgent(choice);
}

std::string TCVApp::GetSkinPath() const {
    // The setting comes from the registry; it must not lead out of the skins folder.
    const bool plain = !Skin.empty() && Skin != "." && Skin != ".." && Skin.find('/') == std::string::npos;
    return SkinsDir + (plain ? Skin : std::string("Default")) + "/";
}

std::string SkinFile(const std::string& name) {
    const std::string default_dir = WithTrailingSlash(ResourcesDir()) + "Skins/Default/";
    if (!App) return default_dir + name;
    const std::string own = App->GetSkinPath() + name;
    std::error_code error;
    // The error_code overload turns an unreadable path into a fall-back to the Default skin
    // instead of an exception.
    if (std::filesystem::is_regular_file(own, error)) return own;
    return App->DefaultSkinDir + name;
}

void TCVApp::SaveActiveTasks() const {
    ForceFolder(TasksDir);
    SaveTextFile(TasksDir + kActiveTasksFile, ActiveTasks.Text());
}

void TCVApp::UpdateActiveTasks(const std::vector<std::string>& task_files, bool listed) {
    ForceFolder(TasksDir);
    const std::string path = TasksDir + kActiveTasksFile;
    TFileLock lock;
    // The lock file beside the list makes each read, change and write one step across processes;
    // failure raises with errno's text.
    if (!lock.Lock(TasksDir + kActiveTasksLock, true))
        throw std::runtime_error("Cannot lock the active-task list in \"" + TasksDir + "\": " + std::strerror(errno));
    TStringList list;
    list.SetCaseSensitive(true);
    // The list is read again from disk, not taken from ActiveTasks, so entries added by other
    // processes since then survive.
    if (std::filesystem::exists(path)) list.SetText(LoadTextFile(path));
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list[i].empty()) list.Delete(i);
    bool changed = false;
    for (const std::string& file : task_files) {
        // A file already in place skips to continue, and a file named twice is added or removed
        // only once. Listing ["a","b"] when "a" is present adds only "b".
        const int index = list.IndexOf(file);
        if (listed && index < 0) list.Add(file);
        else if (!listed && index >= 0) list.Delete(index);
        else continue;
        changed = true;
    }
    // The file is rewritten only on a change, but ActiveTasks always takes the list as read from
    // disk.
    if (changed) SaveTextFile(path, list.Text());
    ActiveTasks.Assign(list);
}

std::shared_ptr<TCVTask> TCVApp::NextDueTask(const std::function<bool(const std::string&)>& held) {
    const TDateTime now = Now();
    std::vector<std::string> dropped;
    std::shared_ptr<TCVTask> due;
    // The loop stops at the first due task. i grows only when no entry was deleted, since Delete
    // moves the next entry into place i.
    for (int i = 0; i < ActiveTasks.Count() && !due;) {
        const std::string path = ActiveTasks[i];
        if (!std::filesystem::is_regular_file(path)) {
            // A task file deleted behind our back would otherwise load as an always-due empty task.
            ActiveTasks.Delete(i);
            dropped.push_back(path);
            continue;
        }
        // Another process runs it (not ours to start), or the runner holds it back.
        if (TaskLockedElsewhere(path) || (held && held(path))) {
            ++i;
            continue;
        }
        // Each candidate task is loaded from its file afresh.
        auto task = LoadTask(path);
        // A task file without a start URL is never run: it would stay due and hold up the others.
        if ((task->Status == tsScheduled || task->Status == tsDownloading) && task->NextRun <= now &&
            !task->URL.empty())
            due = task;
        ++i;
    }
    if (!dropped.empty()) {
        try {
            // Dropped paths are removed from the shared file once, under its lock, after the loop.
            UpdateActiveTasks(dropped, false);
        } catch (const std::exception&) {
            // The list is fixed in memory; the next task save writes it again.
        }
    }
    return due;
}

std::shared_ptr<TCVTask> TCVApp::GetCurrentTask() const {
    std::lock_guard guard(current_lock_);
    return current_task_;
}

void TCVApp::SetCurrentTask(std::shared_ptr<TCVTask> task) {
    std::shared_ptr<TCVTask> previous;  // released after the lock, when no worker holds it any more
    {
        std::lock_guard guard(current_lock_);
        // The old task moves into previous, so if this was its last reference it is destroyed
        // outside the lock.
        if (current_task_ != task) previous = std::exchange(current_task_, task);
    }
    // The status view rebinds to the task and the explorer refreshes its list.
    Host().CurrentTaskChanged(task);
}

void CreateApp() {
    // The date format is set before App is constructed.
    DisplayFormats().ShortDateFormat = "MM/d/yy";
    App = std::make_unique<TCVApp>();
}

void ReleaseApp() { App.reset(); }

}  // namespace corvane
