/*
 * Places slices so that none wraps: in a ring of 100 with head 90, 20 bytes start at 100, offset
 * 0.
 */
#include "platform/shm_ring.h"

namespace deskhunt {

std::uint64_t ShmRing::Start(std::uint64_t n) const {
    const std::uint64_t offset = head_ % bytes_;
    return offset + n > bytes_ ? head_ + (bytes_ - offset) : head_;
}

std::uint64_t ShmRing::Take(std::uint64_t n) {
    const std::uint64_t at = Start(n);
    head_ = at + n;
    return at % bytes_;
}

}  // namespace deskhunt
