#pragma once
// Makes files durable off the caller's thread. A copy of a document the database already keeps (the
// station's copies of notes, requests and replies) or the pages a printer mapped to a file received
// are whole under their names as soon as their writer renames them into place; waiting there for the
// disk as well (a sync costs milliseconds, tens of them on a busy disk) would hold up the sale that
// wrote them. Such files are handed to one worker per process, which syncs each file and then its
// folder, in the order handed in.
//
// Until the worker has reached a file, a machine that loses power may lose it or find it empty;
// the process ending normally waits for the worker (flushPendingSyncs). A sync that fails is
// counted, never raised: the write itself succeeded and its reader finds the file.

#include <filesystem>

namespace platform {

// Queues `file` (and its folder) for the worker. After the process has begun to end, syncs at once.
void syncLater(const std::filesystem::path& file);

// Waits until every file queued before the call is synced (or its sync failed).
void flushPendingSyncs();

struct BackgroundSyncCounts {
  unsigned long long queued = 0;  // files handed in since the process began
  unsigned long long synced = 0;  // of them, synced with their folder
  unsigned long long failed = 0;  // of them, whose file or folder could not be synced
};
BackgroundSyncCounts backgroundSyncCounts();

}  // namespace platform
