// SPDX-License-Identifier: EUPL-1.2
#include "default_printer.h"

#include <cups/cups.h>

#include <string>

#include "on_demand.h"
#include "printer_error.h"

namespace tributello {
namespace {

// The print system's functions, from its library opened at the first print job.
struct Cups {
    platform::OnDemandLibrary library{"libcups.so.2"};
    decltype(&::cupsGetDests2) getDests2 =
        library.Resolve<decltype(::cupsGetDests2)>("cupsGetDests2");
    decltype(&::cupsGetDest) getDest = library.Resolve<decltype(::cupsGetDest)>("cupsGetDest");
    decltype(&::cupsFreeDests) freeDests =
        library.Resolve<decltype(::cupsFreeDests)>("cupsFreeDests");
    decltype(&::cupsCopyDestInfo) copyDestInfo =
        library.Resolve<decltype(::cupsCopyDestInfo)>("cupsCopyDestInfo");
    decltype(&::cupsFreeDestInfo) freeDestInfo =
        library.Resolve<decltype(::cupsFreeDestInfo)>("cupsFreeDestInfo");
    decltype(&::cupsFindDestDefault) findDestDefault =
        library.Resolve<decltype(::cupsFindDestDefault)>("cupsFindDestDefault");
    decltype(&::ippGetValueTag) getValueTag =
        library.Resolve<decltype(::ippGetValueTag)>("ippGetValueTag");
    decltype(&::ippGetResolution) getResolution =
        library.Resolve<decltype(::ippGetResolution)>("ippGetResolution");
    decltype(&::cupsLastError) lastError =
        library.Resolve<decltype(::cupsLastError)>("cupsLastError");
    decltype(&::cupsLastErrorString) lastErrorString =
        library.Resolve<decltype(::cupsLastErrorString)>("cupsLastErrorString");
};

// The print system, or PrinterError with the system loader's words when its library cannot be
// loaded: the print system cannot be asked.
const Cups &PrintSystem() {
    static const Cups cups;
    if (!cups.library.Usable()) {
        throw PrinterError("The print system cannot be loaded: " + cups.library.Error());
    }
    return cups;
}

struct Destinations {
    const Cups &cups;
    int count = 0;
    cups_dest_t *dests = nullptr;
    ~Destinations() { cups.freeDests(count, dests); }
};

struct DestinationInfo {
    const Cups &cups;
    cups_dinfo_t *info;
    ~DestinationInfo() { cups.freeDestInfo(info); }
};

// A request that failed with anything but "not found": the answer of a server without any
// destination is client-error-not-found, which only means there is no printer.
bool RequestFailed(const Cups &cups) {
    const ipp_status_t status = cups.lastError();
    return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

int DefaultResolution(const Cups &cups, cups_dest_t *dest) {
    const DestinationInfo info{cups, cups.copyDestInfo(CUPS_HTTP_DEFAULT, dest)};
    if (info.info == nullptr) {
        return 0;
    }
    ipp_attribute_t *attr =
        cups.findDestDefault(CUPS_HTTP_DEFAULT, dest, info.info, "printer-resolution");
    if (attr == nullptr || cups.getValueTag(attr) != IPP_TAG_RESOLUTION) {
        return 0;
    }
    int vertical = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    cups.getResolution(attr, 0, &vertical, &units);
    if (units == IPP_RES_PER_CM) {
        // 1 inch = 2.54 cm; rounded to the nearest dot per inch.
        return static_cast<int>((vertical * 254 + 50) / 100);
    }
    return vertical > 0 ? vertical : 0;
}

}  // namespace

DefaultPrinter LookUpDefaultPrinter() {
    const Cups &cups = PrintSystem();
    Destinations all{cups};
    all.count = cups.getDests2(CUPS_HTTP_DEFAULT, &all.dests);
    if (all.count == 0 && RequestFailed(cups)) {
        throw PrinterError(cups.lastErrorString());
    }
    cups_dest_t *dest = cups.getDest(nullptr, nullptr, all.count, all.dests);
    if (dest == nullptr) {
        throw PrinterError(kNoDefaultPrinter);
    }
    DefaultPrinter printer;
    printer.name = QString::fromLocal8Bit(dest->name);
    if (dest->instance != nullptr) {
        printer.name += u'/' + QString::fromLocal8Bit(dest->instance);
    }
    printer.resolution = DefaultResolution(cups, dest);
    return printer;
}

}  // namespace tributello
