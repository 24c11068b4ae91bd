// The one line a fallback says: where the playfield takes a costlier or
// plainer way than the one it would take (no MIT-SHM, no drawing layer of
// its own, no desktop copy), it says so on stderr, naming the cause, so that
// a report of "it is slow here" or "the desktop is grey" can be read. Each
// line is said once per process, however often its cause is met. Any thread.
#ifndef DESKHUNT_PLATFORM_QT_FALLBACK_H
#define DESKHUNT_PLATFORM_QT_FALLBACK_H

#include <string>

namespace deskhunt::qt {

// Writes "deskhunt: <line>" to stderr, unless that line was said before.
void SayFallback(const std::string& line);

}  // namespace deskhunt::qt

#endif
