// What each of a few buffers that a window system shows in turn lacks of
// the newest one: a frame takes a free buffer, brings it up to the newest by
// copying only what it lacks, then composes what changed since. A buffer
// that lacks too much to list, or everything (made anew, or none is the
// newest yet), is composed whole.
//
// Plain bookkeeping on rectangles; which buffers are free is the caller's
// to say. Used by one thread at a time.
#ifndef DESKHUNT_PLATFORM_BUFFER_AGES_H
#define DESKHUNT_PLATFORM_BUFFER_AGES_H

#include <cstddef>
#include <span>
#include <vector>

#include "platform/pixel_rect.h"

namespace deskhunt {

class BufferAges {
public:
    // `count` buffers, each lacking everything; one that would lack more
    // than `maxRects` rectangles lacks everything instead.
    BufferAges(int count, std::size_t maxRects);

    // Every buffer lacks everything: they were made anew.
    void Forget();
    // Of the buffers not `busy` (one flag a buffer), the one that lacks the
    // least; -1 where none is free.
    int Pick(std::span<const bool> busy) const;
    // Whether buffer `k` is to be composed whole.
    bool Whole(int k) const { return newest_ < 0 || ages_[k].whole; }
    // What buffer `k` lacks of the newest one, where it is not Whole.
    const std::vector<PixelRect>& Lacks(int k) const { return ages_[k].lacks; }
    // The buffer shown last; -1 before the first.
    int Newest() const { return newest_; }
    // Buffer `k` was brought up to the newest and `changed` composed into
    // it: it is the newest now, and every other lacks `changed` as well.
    void Composed(int k, const std::vector<PixelRect>& changed);

private:
    struct Age {
        std::vector<PixelRect> lacks{};
        bool whole = true;
    };
    std::vector<Age> ages_{};
    std::size_t maxRects_ = 0;
    int newest_ = -1;
};

}  // namespace deskhunt

#endif
