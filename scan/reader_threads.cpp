#include "scan/reader_threads.h"

#include <sys/mman.h>

#include <cerrno>
#include <utility>

namespace tolvane::read_ahead {
namespace {

// Besides the frames of a read, the thread's static storage (the directory
// read buffer) comes out of it. Sanitizers' frames are far larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackBytes = std::size_t{8} << 20;
#else
constexpr std::size_t kStackBytes = std::size_t{512} << 10;
#endif

}  // namespace

ReaderThreads::ReaderThreads(unsigned most, std::function<void(unsigned)> body)
    : most_(most), body_(std::move(body)), slots_(new Slot[most]) {
    for (unsigned i = 0; i < most; ++i) {
        slots_[i].owner = this;
        slots_[i].index = i;
    }
}

ReaderThreads::~ReaderThreads() { JoinAll(); }

void* ReaderThreads::Run(void* p) {
    Slot* slot = static_cast<Slot*>(p);
    slot->owner->body_(slot->index);
    return nullptr;
}

bool ReaderThreads::Start(unsigned i) noexcept {
    Slot& slot = slots_[i];
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0) {
        errno = e;
        return false;
    }
    int e = pthread_attr_setstacksize(&attr, kStackBytes);
    if (e == 0) e = pthread_create(&slot.thread, &attr, &Run, &slot);
    pthread_attr_destroy(&attr);
    if (e != 0) {
        errno = e;
        return false;
    }
    slot.started = true;
    return true;
}

void ReaderThreads::JoinAll() noexcept {
    for (unsigned i = 0; i < most_; ++i) {
        if (!slots_[i].started) continue;
        pthread_join(slots_[i].thread, nullptr);
        slots_[i].started = false;
    }
}

bool WalkReserve::Take(std::size_t bytes) noexcept {
    Release();
    void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return false;
    at_ = at;
    bytes_ = bytes;
    return true;
}

bool WalkReserve::Release() noexcept {
    if (at_ == nullptr) return false;
    munmap(at_, bytes_);
    at_ = nullptr;
    return true;
}

}  // namespace tolvane::read_ahead
