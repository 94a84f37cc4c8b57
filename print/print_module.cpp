// SPDX-License-Identifier: EUPL-1.2
// The printing module's entry point (print_module.h). The failure crosses as a text: the
// exception is raised again on the window's side.
#include "print_module.h"

#include <exception>

#include "printer_error.h"
#include "report_printer.h"

extern "C" bool tributello_print_report(const QStringList *lines, QString *error) {
    try {
        tributello::PrintReport(*lines);
        return true;
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
    } catch (...) {
        *error = QString::fromUtf8(tributello::kPrinterNotValid);
    }
    return false;
}
