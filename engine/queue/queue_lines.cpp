/*
 * Keeps queue files in line pairs. URLs lose their line breaks before they are written, and loaded
 * text is cut back into lines.
 */
#include "engine/queue/queue_lines.h"

namespace corvane {

std::string QueueURL(const std::string& url) {
    if (url.find_first_of("\r\n") == std::string::npos) return url;
    std::string clean;
    for (char c : url)
        if (c != '\r' && c != '\n') clean += c;
    return clean;
}

std::vector<std::string> SplitQueueLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        // Dropping the CR makes CR LF files read like LF ones. A final line break adds no empty
        // last line.
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

}  // namespace corvane
