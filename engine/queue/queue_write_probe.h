#pragma once
// The steps of a queue file write, for crash tests that kill the process at one of them (the capture
// tool's --kill-at). Nothing is installed in the program; then a step costs one test.

#include <functional>
#include <string>

namespace corvane {

enum class TQueueWriteStep {
    Writing,          // the text is made; the old file is still in place
    Replaced,         // the new file is in place; no kept original has gone yet
    OriginalRemoved,  // one kept original the new file settles was removed
};

using TQueueWriteProbe =
    std::function<void(TQueueWriteStep step, const std::string& queue_file, const std::string& text)>;

// Installs the probe (none: removes it); before any task writes its queue.
void SetQueueWriteProbe(TQueueWriteProbe probe);
void ProbeQueueWrite(TQueueWriteStep step, const std::string& queue_file, const std::string& text);

}  // namespace corvane
