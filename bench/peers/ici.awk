#!/usr/bin/awk -f
# SPDX-License-Identifier: EUPL-1.2
# A peer of tributello-batch for the benchmark (bench/batch.sh): the same work as an awk script
# would do it, with awk's doubles (binary64). Reads a ";"-delimited list with decimal commas and no
# quoted fields, and writes the list with the five amounts and the verdict, as the tool does.
function number(text) {
    gsub(/ /, "", text)
    sub(/,/, ".", text)
    return text + 0
}
function amount(value,    cents, euros, rest, text) {
    cents = value * 100 + 0.5
    cents = cents >= 0 ? int(cents) : (int(cents) == cents ? cents : int(cents) - 1)
    text = cents < 0 ? "-" : ""
    if (cents < 0) cents = -cents
    euros = int(cents / 100)
    rest = cents - euros * 100
    text = text euros
    if (rest != 0) {
        rest = sprintf("%02d", rest)
        sub(/0$/, "", rest)
        text = text "," rest
    }
    return text
}
BEGIN { FS = ";"; OFS = ";" }
NR == 1 {
    for (i = 1; i <= NF; i++) at[$i] = i
    print $0, "saldo", "detrazione_spettante", "acconto", "saldo_rata", "detrazione_rata", "esito"
    next
}
{
    r = number($at["rendita"]); v = number($at["rivalutazione"]); a = number($at["aliquota"])
    d = number($at["detrazione"]); p = number($at["percentuale"]); m = number($at["mesi"])
    gross = ((((r * v / 100) + r) * (a / 10)) * (p / 100)) * (m / 12)
    ds = ((m / 12) * d) * (p / 100)
    s = gross - ds
    h = s / 2
    if (s <= 0 || p >= 101 || m >= 13 || $at["nome"] == "" || $at["cognome"] == "" ||
        $at["codice_fiscale"] == "") {
        print $0, "", "", "", "", "", "rifiutata"
        next
    }
    print $0, amount(s), amount(ds), amount(h), amount(s - h), amount(ds / 2), "ok"
}
