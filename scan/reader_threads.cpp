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

void* ReaderThreads::Run(void* p) {
    Slot* slot = static_cast<Slot*>(p);
    std::shared_ptr<void> keep = std::move(slot->keep);
    slot->owner->body_(slot->index);
    // May free this object, the slot among it: nothing of it is touched after.
    keep.reset();
    return nullptr;
}

bool ReaderThreads::Start(unsigned i, std::shared_ptr<void> keep) noexcept {
    Slot& slot = slots_[i];
    pthread_attr_t attr;
    if (int e = pthread_attr_init(&attr); e != 0) {
        errno = e;
        return false;
    }
    int e = pthread_attr_setstacksize(&attr, kStackBytes);
    if (e == 0) e = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    slot.keep = std::move(keep);
    pthread_t thread{};
    if (e == 0) e = pthread_create(&thread, &attr, &Run, &slot);
    pthread_attr_destroy(&attr);
    if (e != 0) {
        slot.keep.reset();
        errno = e;
        return false;
    }
    return true;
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
