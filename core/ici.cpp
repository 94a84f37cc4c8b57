// SPDX-License-Identifier: EUPL-1.2
#include "ici.h"

#include <cmath>
#include <limits>

#include "errors.h"

namespace tributello {
namespace {

// Every input is finite and every divisor a non-zero constant, so the only error a step can
// meet is overflow, which under round-to-nearest always produces an infinity.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowOverflow() {
    throw OverflowError();
}

inline Wide Checked(Wide value) {
    if (!IsFinite(value)) {
        ThrowOverflow();
    }
    return value;
}

inline double ToDouble(Wide value) {
    const double result = static_cast<double>(value);
    if (!(std::fabs(result) <= std::numeric_limits<double>::max())) {
        ThrowOverflow();
    }
    return result;
}

// The greatest integer not above y, exactly: the nearest integer, less one when that lies above.
// (floorl switches the x87 rounding mode twice; rint works in the default mode.)
inline Wide Floor(Wide y) {
    const Wide nearest = RoundToInteger(y);
    return nearest > y ? nearest - 1 : nearest;
}

}  // namespace

IciAmounts ComputeAmounts(const IciInput &in) {
    const Wide t1 = Checked(in.rendita * in.rivalutazione);
    const Wide t2 = Checked(t1 / 100);
    const Wide base = Checked(t2 + in.rendita);
    const Wide a = Checked(in.aliquota / 10);
    const Wide t3 = Checked(base * a);
    const Wide p = Checked(in.percentuale / 100);
    const Wide t4 = Checked(t3 * p);
    const Wide m = Checked(in.mesi / 12);
    const Wide gross = Checked(t4 * m);
    const Wide d1 = Checked(m * in.detrazione);
    const Wide ds = Checked(d1 * p);
    const Wide s = Checked(gross - ds);
    const Wide h = Checked(s / 2);
    const Wide t = Checked(s - h);
    const Wide dsHalf = Checked(ds / 2);

    IciAmounts amounts;
    amounts.saldo = ToDouble(s);
    amounts.acconto = ToDouble(h);
    amounts.saldoRata = ToDouble(t);
    amounts.detrazioneSpettante = ToDouble(ds);
    amounts.detrazioneRata = ToDouble(dsHalf);
    return amounts;
}

bool SaldoAboveZero(const IciAmounts &amounts) {
    return amounts.saldo > 0;
}

double RoundDecimals(double value, int decimals) {
    double factor = 1;
    if (decimals == 1) {
        factor = 10;
    } else {
        for (int i = 0; i < decimals; ++i) {
            factor = factor * 10;
        }
    }
    const Wide x = static_cast<Wide>(value) * factor;
    const Wide y = x + Wide(0.5);
    const Wide z = Floor(y);
    const Wide result = z / factor;
    return static_cast<double>(result);
}

}  // namespace tributello
