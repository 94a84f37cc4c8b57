// SPDX-License-Identifier: EUPL-1.2
// The verdict on a row by the window's checks (core/checks.h), as the CSV's `esito` says it.
#pragma once

#include <string>

#include "checks.h"

namespace tributello::batch {

// "ok", or why the row was refused (UTF-8): "rendita: non è un numero", "nome vuoto", ...
struct Verdict {
    bool accepted = false;
    bool notANumber = false;
    std::string esito;
};

Verdict VerdictOf(const CheckOutcome &outcome);

}  // namespace tributello::batch
