// SPDX-License-Identifier: EUPL-1.2
// The window's printing as a shared object of its own (libtributello-print.so, print_module.cpp),
// which the window opens at its first Print: the printing code and Qt's print module it needs
// (QtPrintSupport) cost every start of the window, and most runs never print.
#pragma once

#include <QString>
#include <QStringList>

namespace tributello {

// The Print command as PrintReport (report_printer.h) has it, through the printing module, which
// is opened at the first call and kept. Throws PrinterError as PrintReport does, and also when
// the module cannot be opened (the system loader's reason in the message).
void PrintReportOnDemand(const QStringList &lines);

}  // namespace tributello

// The module's one entry point: PrintReport(*lines). True when printed; else false, with the
// PrinterError's message in `*error`.
extern "C" bool tributello_print_report(const QStringList *lines, QString *error);
