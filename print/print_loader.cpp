// SPDX-License-Identifier: EUPL-1.2
// Opens the printing module (print_module.cpp) from beside the window program: where the package
// installs it (the library folder given at build time, relative to the program's own), or in the
// build tree, in the program's own folder. Never from a path of the environment.
#include <memory>
#include <string>

#include "on_demand.h"
#include "print_module.h"
#include "printer_error.h"

namespace tributello {
namespace {

constexpr const char kModuleFile[] = "libtributello-print.so";

}  // namespace

void PrintReportOnDemand(const QStringList &lines) {
    // Kept loaded until the program ends: the printer object and Qt's print plug-in stay until
    // the application object goes.
    static std::unique_ptr<platform::OnDemandLibrary> module;
    if (module == nullptr || !module->Usable()) {
        const std::string folder = platform::ProgramFolder();
        if (folder.empty()) {
            throw PrinterError("The program's folder, where its printing module is, is not found");
        }
        module = platform::OpenProgramModule(folder, TRIBUTELLO_PRINT_MODULE_FOLDER, kModuleFile);
    }
    auto *print = module->Resolve<decltype(::tributello_print_report)>("tributello_print_report");
    if (print == nullptr) {
        throw PrinterError("The printing module cannot be loaded: " + module->Error());
    }
    QString error;
    if (!print(&lines, &error)) {
        throw PrinterError(error.toStdString());
    }
}

}  // namespace tributello
