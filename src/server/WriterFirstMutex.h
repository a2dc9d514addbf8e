#pragma once
// A reader-writer lock that lets a waiting writer in before new readers. std::shared_mutex on glibc
// prefers readers: under a steady stream of board reads a score update waited for tens of
// milliseconds, and submissions fell to a sixth of their rate. Usable with std::shared_lock and
// std::unique_lock.
#include <pthread.h>

namespace srv {

class WriterFirstMutex {
  public:
    WriterFirstMutex() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&_lock, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }
    ~WriterFirstMutex() { pthread_rwlock_destroy(&_lock); }
    WriterFirstMutex(const WriterFirstMutex&) = delete;
    WriterFirstMutex& operator=(const WriterFirstMutex&) = delete;

    void lock() { pthread_rwlock_wrlock(&_lock); }
    void unlock() { pthread_rwlock_unlock(&_lock); }
    void lock_shared() { pthread_rwlock_rdlock(&_lock); }
    void unlock_shared() { pthread_rwlock_unlock(&_lock); }

  private:
    pthread_rwlock_t _lock;
};

} // namespace srv
