#include "platform/win32/sound.h"

#include <windows.h>
#include <mmsystem.h>

#include "platform/win32/text.h"

namespace deskhunt::win32 {

// The value the playfield's design gives; spelt out by its parts here.
static_assert((SND_ASYNC | SND_NOSTOP) == 17);

void PlaySoundFile(const std::string& utf8Path) {
    const std::string path = WideToAnsi(Utf8ToWide(utf8Path));
    PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_NOSTOP);
}

}  // namespace deskhunt::win32
