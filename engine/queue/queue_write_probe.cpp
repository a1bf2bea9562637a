/*
 * Holds one process-wide probe and calls it only when one is installed, so an empty probe costs
 * one test.
 */
#include "engine/queue/queue_write_probe.h"

namespace corvane {
namespace {

TQueueWriteProbe& Probe() {
    static TQueueWriteProbe probe;
    return probe;
}

}  // namespace

void SetQueueWriteProbe(TQueueWriteProbe probe) { Probe() = std::move(probe); }

void ProbeQueueWrite(TQueueWriteStep step, const std::string& queue_file, const std::string& text) {
    if (const TQueueWriteProbe& probe = Probe()) probe(step, queue_file, text);
}

}  // namespace corvane
