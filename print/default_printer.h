// SPDX-License-Identifier: EUPL-1.2
// The system's default printer as the print system (CUPS) names it, looked up anew for each job.
#pragma once

#include <QString>

namespace tributello {

struct DefaultPrinter {
    // The destination's name as Qt's printer list spells it ("queue" or "queue/instance").
    QString name;
    // The printer's default resolution in dots per inch as CUPS reports it
    // (printer-resolution-default, vertical); 0 where it reports none.
    int resolution = 0;
};

// Asks CUPS (the server CUPS_SERVER names, or the system's) for its default destination: the
// server's default or the user's (lpoptions, PRINTER, LPDEST), which CUPS itself drops when it
// names a destination the server does not list.
// Throws PrinterError: kNoDefaultPrinter when there is no default destination (no printers at
// all, or none is default); the print system's own message when the server cannot be asked
// (not running, unreachable, refusing the request).
DefaultPrinter LookUpDefaultPrinter();

}  // namespace tributello
