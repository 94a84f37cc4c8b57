// SPDX-License-Identifier: EUPL-1.2
// The printer's failures: what a Print command raises when the system's default printer cannot
// take a job.
#pragma once

#include <stdexcept>

namespace tributello {

// A printer failure. Its message is one of the texts below, or the print system's own message
// when the system cannot be asked for its default printer.
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A job of the printer object is still open.
inline constexpr char kPrintingInProgress[] = "Printing in progress";
// The system names no default printer, or one that is not among the printers it lists.
inline constexpr char kNoDefaultPrinter[] = "There is no default printer currently selected";
// The default printer cannot be opened for drawing.
inline constexpr char kPrinterNotValid[] = "Printer selected is not valid";

}  // namespace tributello
