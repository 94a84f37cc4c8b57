// SPDX-License-Identifier: EUPL-1.2
#include "default_printer.h"

#include <cups/cups.h>

#include "printer_error.h"

namespace tributello {
namespace {

struct Destinations {
    int count = 0;
    cups_dest_t *dests = nullptr;
    ~Destinations() { cupsFreeDests(count, dests); }
};

struct DestinationInfo {
    cups_dinfo_t *info;
    ~DestinationInfo() { cupsFreeDestInfo(info); }
};

// A request that failed with anything but "not found": the answer of a server without any
// destination is client-error-not-found, which only means there is no printer.
bool RequestFailed() {
    const ipp_status_t status = cupsLastError();
    return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

int DefaultResolution(cups_dest_t *dest) {
    const DestinationInfo info{cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)};
    if (info.info == nullptr) {
        return 0;
    }
    ipp_attribute_t *attr =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.info, "printer-resolution");
    if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) {
        return 0;
    }
    int vertical = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    ippGetResolution(attr, 0, &vertical, &units);
    if (units == IPP_RES_PER_CM) {
        // 1 inch = 2.54 cm; rounded to the nearest dot per inch.
        return static_cast<int>((vertical * 254 + 50) / 100);
    }
    return vertical > 0 ? vertical : 0;
}

}  // namespace

DefaultPrinter LookUpDefaultPrinter() {
    Destinations all;
    all.count = cupsGetDests2(CUPS_HTTP_DEFAULT, &all.dests);
    if (all.count == 0 && RequestFailed()) {
        throw PrinterError(cupsLastErrorString());
    }
    cups_dest_t *dest = cupsGetDest(nullptr, nullptr, all.count, all.dests);
    if (dest == nullptr) {
        throw PrinterError(kNoDefaultPrinter);
    }
    DefaultPrinter printer;
    printer.name = QString::fromLocal8Bit(dest->name);
    if (dest->instance != nullptr) {
        printer.name += u'/' + QString::fromLocal8Bit(dest->instance);
    }
    printer.resolution = DefaultResolution(dest);
    return printer;
}

}  // namespace tributello
