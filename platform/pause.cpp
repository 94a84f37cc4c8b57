// SPDX-License-Identifier: EUPL-1.2
#include "pause.h"

#include <chrono>
#include <thread>

namespace tributello::platform {

// Puts the calling thread to sleep for at least `milliseconds`; scheduling can lengthen the wait.
void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tributello::platform
