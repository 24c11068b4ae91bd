/*
 * Keeps every line said in a mutex-guarded set and prints only when the insert finds the line new.
 */
#include "platform/qt/fallback.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace deskhunt::qt {

void SayFallback(const std::string& line) {
    static std::mutex guard;
    static std::set<std::string> said;
    const std::lock_guard lock(guard);
    if (!said.insert(line).second) return;
    std::fprintf(stderr, "deskhunt: %s\n", line.c_str());
}

}  // namespace deskhunt::qt
