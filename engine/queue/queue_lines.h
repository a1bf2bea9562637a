#pragma once
// A queue file's text as lines (URL, record, ...); TTaskQueue::Load makes them sound pairs.

#include <string>
#include <vector>

namespace corvane {

// URL lines never hold a line break: it would misalign every later pair.
std::string QueueURL(const std::string& url);

// The lines of a queue file's text, which ends them in LF or CR LF.
std::vector<std::string> SplitQueueLines(const std::string& text);

}  // namespace corvane
