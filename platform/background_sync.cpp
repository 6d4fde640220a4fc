#include "platform/background_sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Syncs a file or a folder by name; false when it cannot be opened or synced. A file replaced or
// removed since it was queued is no failure: its successor is what the name holds now.
bool syncPath(const std::filesystem::path& path, bool folder) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return errno == ENOENT;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

class Worker {
 public:
  Worker() : thread_([this] { run(); }) {}

  void add(std::filesystem::path file) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++counts_.queued;
      if (!stopped_) {
        queue_.push_back(std::move(file));
        wake_.notify_all();
        return;
      }
    }
    syncOne(file);
  }

  void flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned long long target = counts_.queued;
    done_.wait(lock, [&] { return stopped_ || counts_.synced + counts_.failed >= target; });
  }

  // At the process's end: what is queued is synced, then the worker ends; later files sync inline.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (forked_ || stopping_) return;
      stopping_ = true;
      wake_.notify_all();
    }
    thread_.join();
  }

  // A child made by fork() has no worker thread: it syncs inline, and leaves the parent's queue
  // to the parent. The fork waits for a sync under way, so the child inherits nothing that lived
  // only on the worker's stack (the paths a sync makes), and the lock is held across the fork so
  // the child never inherits it taken.
  void beforeFork() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return !busy_; });
    lock.release();
  }
  void afterForkInParent() { mutex_.unlock(); }
  void afterForkInChild() {
    queue_.clear();
    stopped_ = stopping_ = forked_ = true;
    mutex_.unlock();
  }

  BackgroundSyncCounts counts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      // The file stays at the queue's front while it syncs (adding at the back leaves a reference
      // to the front valid), and a fork waits until the sync is done (beforeFork).
      const std::filesystem::path& file = queue_.front();
      busy_ = true;
      lock.unlock();
      syncOne(file);
      lock.lock();
      queue_.pop_front();
    }
    stopped_ = true;
    done_.notify_all();
  }

  void syncOne(const std::filesystem::path& file) {
    const bool ok = syncPath(file, false) && syncPath(file.parent_path(), true);
    std::lock_guard<std::mutex> lock(mutex_);
    ++(ok ? counts_.synced : counts_.failed);
    busy_ = false;
    done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::filesystem::path> queue_;
  BackgroundSyncCounts counts_;
  bool busy_ = false;  // the worker is syncing a file, outside the lock
  bool stopping_ = false;
  bool stopped_ = false;
  bool forked_ = false;
  std::thread thread_;
};

// Made at the first use and never destroyed, so a static object that writes a copy while the
// process ends still finds it; the exit handler drains the queue and ends the thread.
Worker& worker() {
  static Worker* w = [] {
    auto* made = new Worker;
    std::atexit([] { worker().stop(); });
    ::pthread_atfork([] { worker().beforeFork(); }, [] { worker().afterForkInParent(); },
                     [] { worker().afterForkInChild(); });
    return made;
  }();
  return *w;
}

}  // namespace

void syncLater(const std::filesystem::path& file) { worker().add(file); }

void flushPendingSyncs() { worker().flush(); }

BackgroundSyncCounts backgroundSyncCounts() { return worker().counts(); }

}  // namespace platform
