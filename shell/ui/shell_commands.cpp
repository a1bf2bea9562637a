/*
 * Helpers for shell commands run from the UI: making a new folder with a free name, turning a
 * failed HRESULT into an EShellError, reading an item's display name with a warning on failure,
 * and building, searching and invoking an item's context menu. GetItemsContextMenu fills a menu
 * from a folder's IContextMenu using ids from firstId up to kLastShellCommand. FindVerbOffset
 * builds a scratch menu from kFirstShellCommand and matches verbs case-insensitively to find a
 * command's offset. InvokeShellCommand sends that offset back as verbOffset.
 */
#include "shell/ui/shell_commands.h"

#include <QWidget>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>

#include "shell/ns/sh_consts.h"
#include "shell/ns/shell_ui.h"
#include "shell/ns/shell_utils.h"

namespace corvane::shell {

namespace {

// The number of names tried: the bare name, then " (2)" through " (50)".
constexpr int kNewFolderTries = 50;

void WarnCannotCreate(QObject* owner, int error, const std::string& name) {
    ShellUi().Warn(owner, FormatStrPos(LoadShString(SCannotCreateFolder.id),
                                       {SystemMessage(HResultFromErrno(error)), name}));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// name is written only on success; every failure warns the owner and returns false.
bool CreateNewFolderIn(const std::string& parent, std::string& name, QObject* owner) {
    const std::string base = LoadShString(SNewFolder.id);
    // An empty parent would mean the working directory, which the program never uses.
    if (parent.empty()) {
        WarnCannotCreate(owner, ENOENT, base);
        return false;
    }
    const std::string folder = AppendDelimiter(parent, '/');
    for (int n = 1; n <= kNewFolderTries; ++n) {
        // n = 3 tries the base name followed by " (3)".
        const std::string tried = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        if (::mkdir((folder + tried).c_str(), 0777) == 0) {
            name = tried;
            return true;
        }
        // errno is saved straight after mkdir, before any other call can change it.
        const int error = errno;
        // Only a taken name moves on to the next try; any other error stops at once.
        if (error != EEXIST) {
            WarnCannotCreate(owner, error, tried);
            return false;
        }
    }
    // All fifty names are taken: the warning reports EEXIST with the bare name.
    WarnCannotCreate(owner, EEXIST, base);
    return false;
}

void OleCheck(HRESULT hr) {
    if (Failed(hr)) throw EShellError(SystemMessage(hr));
}

std::string GetDisplayNameOrWarn(IShellFolder* folder, PCItemIDList item, std::uint32_t flags, QObject* owner) {
    ComPtr<IShellFolder> desktop;
    // A null folder means the desktop folder; desktop keeps it alive until return.
    if (folder == nullptr) {
        const HRESULT hr = GetShellFolder(nullptr, desktop.ReleaseAndGetAddressOf());
        if (Failed(hr)) {
            ShellUi().Warn(owner, SystemMessage(hr));
            return {};
        }
        folder = desktop.Get();
    }
    STRRET name;
    const HRESULT hr = folder->GetDisplayNameOf(item, flags, &name);
    if (Failed(hr)) {
        ShellUi().Warn(owner, SystemMessage(hr));
        return {};
    }
    std::string text = StrRetToString(item, name);
    // The STRRET is freed once its text has been copied out.
    FreeStrRet(name);
    return text;
}

// Returns the top-level window holding control.
QWidget* GetParentFormHandle(QWidget* control) { return control != nullptr ? control->window() : nullptr; }

HRESULT GetItemsContextMenu(HWND owner, IShellFolder* folder, std::uint32_t count, const PCItemIDList* items,
                            std::uint32_t flags, TMenuHandle& menu, ComPtr<IContextMenu>& contextMenu,
                            unsigned firstId) {
    // Cleared first so that on any failure the caller is left with no menu object.
    contextMenu.Reset();
    if (folder == nullptr) return E_POINTER;
    const HRESULT hr = folder->GetUIObjectOf(owner, count, items, Iid::ContextMenu, nullptr,
                                             contextMenu.ReleaseAndGetVoidAddress());
    if (Failed(hr)) {
        contextMenu.Reset();
        return hr;
    }
    menu.Clear();
    // The menu is emptied before filling; a failing QueryContextMenu throws through OleCheck
    // instead of returning.
    OleCheck(contextMenu->QueryContextMenu(menu, 0, firstId, kLastShellCommand, flags));
    return hr;
}

int FindVerbOffset(IContextMenu* menu, const std::string& verb) {
    if (menu == nullptr) return kVerbNotFound;
    TMenuHandle scratch;
    // A scratch menu leaves any menu the caller shows untouched; for TShellItemMenu,
    // CMF_ASYNCVERBSTATE also keeps the clipboard from being read.
    if (Failed(menu->QueryContextMenu(scratch, 0, kFirstShellCommand, kLastShellCommand,
                                      CMF_EXPLORE | CMF_ASYNCVERBSTATE)))
        return kVerbNotFound;
    for (std::size_t i = 0; i < scratch.Count(); ++i) {
        const TMenuHandle::Item& item = scratch.At(i);
        // Separators carry id 0 and submenus no command of their own.
        if (item.id == 0 || item.separator || item.submenu || item.id < kFirstShellCommand) continue;
        std::string name;
        // Ids are relative to kFirstShellCommand, matching the offsets that GetCommandString and
        // InvokeCommand take.
        const unsigned offset = item.id - kFirstShellCommand;
        if (Succeeded(menu->GetCommandString(offset, GCS_VERBA, name)) && EqualNoCase(name, verb))
            return static_cast<int>(offset);
    }
    return kVerbNotFound;
}

HRESULT InvokeShellCommand(IContextMenu* menu, HWND owner, int offset) {
    if (menu == nullptr) return E_POINTER;
    // Negative offsets are refused before the invoke info is built.
    if (offset < 0) return E_INVALIDARG;
    CMINVOKECOMMANDINFO info;
    info.hwnd = owner;
    info.verbOffset = offset;
    info.nShow = 1;
    return menu->InvokeCommand(info);
}

HRESULT InvokeShellCommand(IContextMenu* menu, HWND owner, const std::string& verb) {
    // A verb that is not found turns into kVerbNotFound and is handled by the offset overload's
    // checks.
    return InvokeShellCommand(menu, owner, FindVerbOffset(menu, verb));
}

// Only top-level items are searched; the first default item's id is returned, or -1 when none is
// marked.
int GetMenuDefaultItem(const TMenuHandle& menu) {
    for (std::size_t i = 0; i < menu.Count(); ++i)
        if (menu.At(i).isDefault) return static_cast<int>(menu.At(i).id);
    return -1;
}

}  // namespace corvane::shell
