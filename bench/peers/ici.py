#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
# A peer of tributello-batch for the benchmark (bench/batch.sh): the same work done the way a
# Python script would do it, with the csv module and the language's own floating point (binary64,
# not the 80-bit format the program is defined in). Reads a ";"-delimited list with decimal commas
# on standard input and writes the list with the five amounts and the verdict, as the tool does.
import csv
import math
import sys


def number(text):
    return float(text.strip().replace(',', '.'))


def amount(value):
    cents = math.floor(value * 100 + 0.5)
    euros, rest = divmod(abs(cents), 100)
    text = ('-' if cents < 0 else '') + str(euros)
    if rest:
        text += ',' + (f'{rest:02d}'.rstrip('0'))
    return text


reader = csv.reader(sys.stdin, delimiter=';')
writer = csv.writer(sys.stdout, delimiter=';', lineterminator='\n')
header = next(reader)
at = {name: header.index(name) for name in
      ('nome', 'cognome', 'codice_fiscale', 'rendita', 'rivalutazione', 'aliquota', 'detrazione',
       'percentuale', 'mesi')}
writer.writerow(header + ['saldo', 'detrazione_spettante', 'acconto', 'saldo_rata',
                          'detrazione_rata', 'esito'])
for row in reader:
    try:
        r, v, a, d, p, m = (number(row[at[k]]) for k in
                            ('rendita', 'rivalutazione', 'aliquota', 'detrazione', 'percentuale',
                             'mesi'))
    except (ValueError, IndexError):
        writer.writerow(row + ['', '', '', '', '', 'non è un numero'])
        continue
    gross = ((((r * v / 100) + r) * (a / 10)) * (p / 100)) * (m / 12)
    ds = ((m / 12) * d) * (p / 100)
    s = gross - ds
    h = s / 2
    if s <= 0 or p >= 101 or m >= 13 or not all(row[at[k]] for k in ('nome', 'cognome', 'codice_fiscale')):
        writer.writerow(row + ['', '', '', '', '', 'rifiutata'])
        continue
    writer.writerow(row + [amount(s), amount(ds), amount(h), amount(s - h), amount(ds / 2), 'ok'])
