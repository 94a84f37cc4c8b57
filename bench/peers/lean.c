/* SPDX-License-Identifier: EUPL-1.2 */
/* The yardstick of the batch tool's speed (bench/realistic.sh): a lean program that does the
 * least work that gives the tool's cents on an ordinary list, in one pass over each byte. It
 * reads a ";"-delimited list with decimal commas whose header is the tool's own, finds each
 * record and its fields in one quote-aware scan, reads the six numbers as the tool reads the
 * common ones (up to 19 digits, a decimal comma, strict grouping with "."), computes the
 * amounts step by step in the 80-bit format (long double on x86-64 Linux), and writes each
 * record with the five amounts and "ok", or with empty amounts and "rifiutata". It checks what
 * the window checks; it knows nothing of encodings, other delimiters or spreadsheet forms, and
 * gives no reasons: a yardstick, not a tool.
 *   lean < list.csv > out.csv */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kFields = 9, kRendita = 3 };

static char *out;
static size_t outLength, outCapacity;

static void Put(const char *bytes, size_t n) {
    if (outLength + n > outCapacity) {
        fwrite(out, 1, outLength, stdout);
        outLength = 0;
        if (n > outCapacity) { /* a record longer than the buffer goes out as it is */
            fwrite(bytes, 1, n, stdout);
            return;
        }
    }
    memcpy(out + outLength, bytes, n);
    outLength += n;
}

/* The common number: digits with one decimal comma, or grouped by "." strictly ("1.234,56").
 * Returns 0 for anything else. */
static int ReadNumber(const char *s, size_t n, long double *value) {
    uint64_t exact = 0;
    int digits = 0, fraction = 0, separated = 0, groupDigits = 0, groups = 0, leading = 0;
    if (n == 0) {
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (digits == 19) {
                return 0;
            }
            if (digits == 0) {
                leading = c == '0';
            }
            exact = exact * 10 + (uint64_t)(c - '0');
            ++digits;
            fraction += separated;
            groupDigits += !separated;
        } else if (c == ',' && !separated) {
            if (groups > 0 && groupDigits != 3) {
                return 0;
            }
            separated = 1;
        } else if (c == '.' && !separated && digits > 0 && !leading &&
                   (groups == 0 ? groupDigits <= 3 : groupDigits == 3)) {
            ++groups;
            groupDigits = 0;
        } else {
            return 0;
        }
    }
    if (digits == 0 || (groups > 0 && !separated && groupDigits != 3)) {
        return 0;
    }
    static const long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                          1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                          1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    *value = (long double)exact;
    if (fraction > 0) {
        *value /= kPowers[fraction];
    }
    return 1;
}

/* An amount as the tool writes it: rounded to cents in the 80-bit format, then the cents. */
static void PutAmount(double amount) {
    const long double x = (long double)amount * 100;
    const long double y = x + 0.5L;
    long double z = rintl(y);
    if (z > y) {
        z -= 1;
    }
    char text[40];
    long long cents = (long long)z;
    int n = 0;
    if (cents < 0) {
        text[n++] = '-';
        cents = -cents;
    }
    char digits[24];
    int k = 0;
    for (long long whole = cents / 100; k == 0 || whole > 0; whole /= 10) {
        digits[k++] = (char)('0' + whole % 10);
    }
    while (k > 0) {
        text[n++] = digits[--k];
    }
    const int rest = (int)(cents % 100);
    if (rest != 0) {
        text[n++] = ',';
        text[n++] = (char)('0' + rest / 10);
        if (rest % 10 != 0) {
            text[n++] = (char)('0' + rest % 10);
        }
    }
    Put(text, (size_t)n);
    Put(";", 1);
}

static void Row(const char *record, size_t length, const char *const *start, const size_t *size,
                int fields) {
    Put(record, length);
    long double v[6];
    int ok = fields >= kFields && size[0] > 0 && size[1] > 0 && size[2] > 0;
    for (int i = 0; ok && i < 6; ++i) {
        ok = ReadNumber(start[kRendita + i], size[kRendita + i], &v[i]);
    }
    if (ok) {
        const long double rendita = v[0], rivalutazione = v[1], aliquota = v[2], detrazione = v[3],
                          percentuale = v[4], mesi = v[5];
        const long double base = rendita * rivalutazione / 100 + rendita;
        const long double p = percentuale / 100, m = mesi / 12;
        const long double gross = base * (aliquota / 10) * p * m;
        const long double ds = m * detrazione * p;
        const long double s = gross - ds, h = s / 2, t = s - h, dsHalf = ds / 2;
        if (isfinite(s) && (double)s > 0 && percentuale < 101 && mesi < 13) {
            Put(";", 1);
            PutAmount((double)s);
            PutAmount((double)ds);
            PutAmount((double)h);
            PutAmount((double)t);
            PutAmount((double)dsHalf);
            Put("ok\n", 3);
            return;
        }
    }
    Put(";;;;;;rifiutata\n", 16);
}

int main(void) {
    /* The whole list in memory at once: the least reading there is. */
    size_t capacity = 1 << 24, length = 0, n;
    char *list = malloc(capacity);
    while ((n = fread(list + length, 1, capacity - length, stdin)) > 0) {
        length += n;
        if (length == capacity) {
            capacity *= 2;
            list = realloc(list, capacity);
        }
    }
    outCapacity = 1 << 18;
    out = malloc(outCapacity);
    const char *starts[64];
    size_t sizes[64];
    int header = 1;
    for (const char *p = list, *end = list + length; p < end;) {
        /* One scan of the record: its fields' bounds and its end, quotes skipped whole. */
        const char *record = p, *field = p;
        int fields = 0;
        while (p < end && *p != '\n') {
            const char c = *p++;
            if (c == '"') {
                while (p < end && *p++ != '"') {
                }
            } else if (c == ';') {
                if (fields < 64) {
                    starts[fields] = field;
                    sizes[fields++] = (size_t)(p - 1 - field);
                }
                field = p;
            }
        }
        const char *recordEnd = p > record && p[-1] == '\r' ? p - 1 : p;
        if (fields < 64) {
            starts[fields] = field;
            sizes[fields++] = (size_t)(recordEnd - field);
        }
        ++p; /* the line feed */
        if (header) {
            Put(record, (size_t)(recordEnd - record));
            Put(";saldo;detrazione_spettante;acconto;saldo_rata;detrazione_rata;esito\n", 70);
            header = 0;
        } else {
            Row(record, (size_t)(recordEnd - record), starts, sizes, fields);
        }
    }
    fwrite(out, 1, outLength, stdout);
    return fflush(stdout) == 0 ? 0 : 2;
}
