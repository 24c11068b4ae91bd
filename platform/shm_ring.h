// The arithmetic of a ring of shared memory that a server reads pixels
// from, for a drawing layer's puts: slices are taken at the head and never
// wrap round the ring's end; now and then a fence marks how far the head
// has come, and once the server has answered it, everything written before
// it is free again. Bytes are counted from the start and never wrap, so
// that [Tail(), Head()) is what the server may still read.
//
// Plain arithmetic: the fences' requests and replies are the caller's. Used
// by one thread at a time.
#ifndef DESKHUNT_PLATFORM_SHM_RING_H
#define DESKHUNT_PLATFORM_SHM_RING_H

#include <cstdint>

namespace deskhunt {

class ShmRing {
public:
    explicit ShmRing(std::uint64_t bytes) : bytes_(bytes) {}

    // Whether a slice of `n` bytes (at most the ring's size) fits now, past
    // what the server may still read.
    bool Fits(std::uint64_t n) const { return Start(n) + n - tail_ <= bytes_; }
    // A slice of `n` bytes that Fits: its offset in the ring.
    std::uint64_t Take(std::uint64_t n);
    // Whether `n` bytes more could be taken, in slices of any size, without
    // waiting for a fence: room for twice as much, as a slice may have to
    // skip to the ring's start.
    bool TakesWithoutWaiting(std::uint64_t n) const { return head_ - tail_ + 2 * n <= bytes_; }

    // Whether a quarter of the ring has been written since the last fence:
    // then a fence is due, so that room comes back before it runs out.
    bool WantsFence() const { return head_ - fenced_ >= bytes_ / 4; }
    // A fence sent now: the head it marks, to be handed to Released once
    // the server answers it.
    std::uint64_t Fence() { return fenced_ = head_; }
    // The server answered the fence that marked `head`: it has read
    // everything written before it.
    void Released(std::uint64_t head) { tail_ = head; }

    std::uint64_t Head() const { return head_; }
    std::uint64_t Tail() const { return tail_; }

private:
    // Where a slice of `n` bytes starts: at the head, or at the ring's start
    // where it would wrap round the end.
    std::uint64_t Start(std::uint64_t n) const;

    std::uint64_t bytes_ = 0;
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::uint64_t fenced_ = 0;
};

}  // namespace deskhunt

#endif
