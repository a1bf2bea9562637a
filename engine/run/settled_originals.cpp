/*
 * Finds and deletes kept originals whose page the loaded queue already records as Parsed or
 * Zipped. SettledOriginals walks the queue and tests each such page's sibling on disk;
 * RemoveOriginals unlinks the list and ignores any failure.
 */
#include "engine/run/settled_originals.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/model/task.h"
#include "engine/queue/queue_item.h"
#include "platform/rtl/sibling_name.h"

namespace corvane {

std::string KeptOriginalName(const std::string& saved_file) { return SiblingPath(saved_file, ":original"); }

std::vector<std::string> SettledOriginals(TCVTask& task) {
    std::vector<std::string> originals;
    // An original still waiting for a queue write belongs to a Parsed record that is not on disk.
    if (task.KeptOriginalCount() > 0) return originals;
    // Reads every second line index from 0, stopping before a last index that has no following
    // line.
    for (int index = 0; index + 1 < task.QueueLineCount(); index += 2) {
        const std::unique_ptr<TCVQItem> item = task.GetQItem(index);
        if (!item || !item->IsPage() || (item->State != isParsed && item->State != isZipped)) continue;
        const std::string original = KeptOriginalName(item->GetLocalFileName());
        struct stat st {};
        // lstat, not stat: a symbolic link under the original's name is not followed and is never
        // collected.
        if (!original.empty() && ::lstat(original.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            originals.push_back(original);
    }
    return originals;
}

void RemoveOriginals(const std::vector<std::string>& originals) {
    for (const std::string& original : originals) ::unlink(original.c_str());
}

}  // namespace corvane
