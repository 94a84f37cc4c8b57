// SPDX-License-Identifier: EUPL-1.2
// The ding: a named sound played without waiting for it.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace tributello::platform {

// PlaySoundA flags. SND_ASYNC alone is what the program passes: the call returns at once and
// the sound plays while the program goes on.
inline constexpr unsigned SND_ASYNC = 0x0001;

// Plays `sound`: looked up as a file, by FindSoundFile; where there is none, the desktop's
// standard alert sound ("bell" of the freedesktop sound theme, through libcanberra); where that
// cannot be played either, the display's bell. Never blocks and never fails: the result is always
// true, whether anything could be heard or not. `module` is accepted and unused.
bool PlaySoundA(const char *sound, const void *module, unsigned flags);

// Where a sound named `name` is found: a file of that name, letters compared without regard to
// case, in the working directory, then in the program's data folder (share/tributello beside
// the program's bin folder). Empty when neither holds one.
QString FindSoundFile(std::string_view name);

// For the tests: while a hook is set, PlaySoundA hands it the name and the flags instead of
// playing anything. An empty hook restores the sound.
using PlaySoundHook = std::function<void(std::string_view sound, unsigned flags)>;
void SetPlaySoundHook(PlaySoundHook hook);

}  // namespace tributello::platform
