// SPDX-License-Identifier: EUPL-1.2
// A pause of the calling thread.
#pragma once

namespace tributello::platform {

// Blocks the calling thread for `milliseconds`; no event is handled meanwhile.
void Sleep(unsigned milliseconds);

}  // namespace tributello::platform
