/*
 * Keeps for each buffer the rectangles composed since it was last the newest: Composed lengthens
 * the lists of the others, and Pick compares their lengths.
 */
#include "platform/buffer_ages.h"

namespace deskhunt {

BufferAges::BufferAges(int count, std::size_t maxRects)
    : ages_(static_cast<std::size_t>(count)), maxRects_(maxRects) {}

void BufferAges::Forget() {
    for (Age& a : ages_) a = Age{};
    newest_ = -1;
}

int BufferAges::Pick(std::span<const bool> busy) const {
    int best = -1;
    for (int k = 0; k < static_cast<int>(ages_.size()) && k < static_cast<int>(busy.size()); ++k) {
        if (busy[k]) continue;
        const Age& a = ages_[k];
        if (best < 0) {
            best = k;
            continue;
        }
        const Age& b = ages_[best];
        // A buffer with a list beats a whole one, then the shorter list wins, whatever area it
        // covers; on a tie the lower index stays.
        if ((b.whole && !a.whole) || (b.whole == a.whole && a.lacks.size() < b.lacks.size())) best = k;
    }
    return best;
}

void BufferAges::Composed(int k, const std::vector<PixelRect>& changed) {
    ages_[k].lacks.clear();
    ages_[k].whole = false;
    for (int other = 0; other < static_cast<int>(ages_.size()); ++other) {
        Age& a = ages_[other];
        if (other == k || a.whole) continue;
        a.lacks.insert(a.lacks.end(), changed.begin(), changed.end());
        // With a limit of 8 the ninth rectangle makes the buffer whole, and its list grows no
        // further.
        if (a.lacks.size() > maxRects_) a.whole = true;
    }
    newest_ = k;
}

}  // namespace deskhunt
