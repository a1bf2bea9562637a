#pragma once
// The archive a new task gets unless the user names one: free on disk and not yet promised to
// another task of the data root (whose archive may not exist until its first run). A name the user
// chooses may still be shared on purpose.

#include <set>
#include <string>

namespace corvane {

// The destinations of the task files below the tasks folder (each file read: a caller asking often
// keeps them).
std::set<std::string> TaskDestinations(const std::string& tasks_folder);

// The first of name.ext, name(0).ext, name(1).ext, ... in the path's folder that no file (a
// directory aside) takes and that is not among the tasks' destinations. On the way it removes each
// of those files that a killed run left (OrphanArchive), so the name is free again.
std::string UniqueArchiveName(const std::string& path, const std::set<std::string>& destinations);

// How long an empty archive may wait for its task file before it counts as left behind.
constexpr int kArchiveClaimSeconds = 60;

// An empty archive that a run claimed for its new task and that the run was killed before naming in
// a task file: a regular file of 0 bytes that none of the destinations names, that no process holds
// locked (a live claim keeps an flock on it) and that is older than kArchiveClaimSeconds, so a claim
// of a process still starting up is left alone.
bool OrphanArchive(const std::string& path, const std::set<std::string>& destinations);

}  // namespace corvane
