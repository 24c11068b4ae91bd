// The glass sound's file as its thread takes it: each input is the content
// of Glass3.wav, read through the same bounded reader and decoded within
// the same bounds. A sound that comes out is one the player can take.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wave.h"

namespace {

// The input's file: in memory, named through /proc, rewritten for each input.
int SoundFile() {
    static const int fd = memfd_create("Glass3.wav", MFD_CLOEXEC);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_wave: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = SoundFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const auto sound = deskhunt::ReadGlassSound(path);
    if (!sound) return 0;
    Check(size <= deskhunt::kMaxSoundFileBytes, "a file over the bound gave a sound");
    Check(sound->sampleRate >= 1000 && sound->sampleRate <= 384000, "a rate out of range");
    Check(sound->channels >= 1 && sound->channels <= 8, "a channel count out of range");
    Check(!sound->samples.empty() && sound->samples.size() % sound->channels == 0, "no whole frames");
    Check(sound->Seconds() <= deskhunt::kMaxSoundSeconds, "a sound longer than the bound");
    return 0;
}
