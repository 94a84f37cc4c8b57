// SPDX-License-Identifier: EUPL-1.2
#include "columns.h"

#include <cstring>

namespace tributello::batch {

// Maps the fields of a list's header to column positions, so that rows can be read by column
// whatever the headings' order and spelling. FindColumns passes each field through NormalizedName
// and compares the result whole with the rows of kSpellings; a field that matches none is passed
// over. The tables of names and spellings are indexed by Column, so their rows must keep that
// enum's order, and a spelling that is not already in normalized form can never match. The
// header's original text is kept for the messages alone.
const std::array<const char *, kColumnCount> kColumnNames = {
    "rendita",       "aliquota", "detrazione", "percentuale",   "mesi",
    "rivalutazione", "nome",     "cognome",    "codice_fiscale"};

namespace {

// The spellings of each column, as NormalizedName leaves them; the first is the column's own.
const std::vector<std::vector<std::string_view>> kSpellings = {
    {"rendita", "renditacatastale", "rc"},
    {"aliquota", "aliquotaici", "aliquotapermille", "aliquota\u2030"},
    {"detrazione", "detrazioneannua", "detrazioneannuale", "detrazionetotale", "detrazioneici"},
    {"percentuale", "percentualepossesso", "percentualedipossesso", "quota", "quota%",
     "quotapossesso", "quotadipossesso", "possesso", "possesso%", "%"},
    {"mesi", "mesipossesso", "mesidipossesso"},
    {"rivalutazione", "rivalutazione%", "rivalutazionepercentuale", "rivalutazionecatastale"},
    {"nome", "nomeproprietario", "nomecontribuente"},
    {"cognome", "cognomeproprietario", "cognomecontribuente"},
    {"codicefiscale", "cf", "codfiscale", "codfisc"},
};

// The spellings as a person reads them, for the message about a missing column.
const char *const kShownSpellings[kColumnCount] = {
    "rendita, rendita catastale, rc",
    "aliquota, aliquota ici, aliquota per mille",
    "detrazione, detrazione annua, detrazione totale, detrazione ici",
    "percentuale, percentuale possesso, quota, quota %, possesso, %",
    "mesi, mesi possesso, mesi di possesso",
    "rivalutazione, rivalutazione %, rivalutazione percentuale",
    "nome",
    "cognome",
    "codice fiscale, cf",
};

// The letters with accents that a header may hold, in UTF-8, and the plain letter of each.
struct Accented {
    const char *utf8;
    char plain;
};
// Capitals map to the small letter too, since the case step in NormalizedName knows only A to Z. A
// letter not listed here, or an accent written as a separate combining mark, stays in the name.
constexpr Accented kAccented[] = {
    {"\u00E0", 'a'}, {"\u00E1", 'a'}, {"\u00E2", 'a'}, {"\u00E4", 'a'}, {"\u00C0", 'a'},
    {"\u00C1", 'a'}, {"\u00C2", 'a'}, {"\u00C4", 'a'}, {"\u00E8", 'e'}, {"\u00E9", 'e'},
    {"\u00EA", 'e'}, {"\u00EB", 'e'}, {"\u00C8", 'e'}, {"\u00C9", 'e'}, {"\u00CA", 'e'},
    {"\u00CB", 'e'}, {"\u00EC", 'i'}, {"\u00ED", 'i'}, {"\u00EE", 'i'}, {"\u00EF", 'i'},
    {"\u00CC", 'i'}, {"\u00CD", 'i'}, {"\u00CE", 'i'}, {"\u00CF", 'i'}, {"\u00F2", 'o'},
    {"\u00F3", 'o'}, {"\u00F4", 'o'}, {"\u00F6", 'o'}, {"\u00D2", 'o'}, {"\u00D3", 'o'},
    {"\u00D4", 'o'}, {"\u00D6", 'o'}, {"\u00F9", 'u'}, {"\u00FA", 'u'}, {"\u00FB", 'u'},
    {"\u00FC", 'u'}, {"\u00D9", 'u'}, {"\u00DA", 'u'}, {"\u00DB", 'u'}, {"\u00DC", 'u'},
};

std::string Quoted(const std::string &name) {
    return "\"" + name + "\"";
}

}  // namespace

// Works on bytes, with `i` moved by hand because a character may take several: "Quota %" loses its
// blank and capital and becomes "quota%".
std::string NormalizedName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
            ++i;
            continue;
        }
        bool replaced = false;
        // Where char is signed a byte such as 0xC3 is negative, so the comparison needs the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (name.substr(i, 2) == "\u00A0") {  // a no-break space
                i += 2;
                continue;
            }
            for (const Accented &a : kAccented) {
                const std::size_t length = std::strlen(a.utf8);
                if (name.substr(i, length) == a.utf8) {
                    out.push_back(a.plain);
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        // Digits, '%' and unlisted characters are copied one byte at a time. The per mille sign
        // takes three turns, and none of its bytes can start a table entry.
        if (!replaced) {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// `error` is written only on failure, and the first problem met, going through the fields from
// left to right, ends the search; missing columns are looked for last.
std::optional<ColumnIndex> FindColumns(const std::vector<std::string> &header, char delimiter,
                                       std::string &error) {
    ColumnIndex index;
    index.fill(-1);
    std::vector<std::string> normalized;
    for (const std::string &name : header) {
        normalized.push_back(NormalizedName(name));
    }
    auto describe = [&](std::size_t i) {
        return "la colonna " + std::to_string(i + 1) + " (" + Quoted(header[i]) + ")";
    };
    for (std::size_t i = 0; i < header.size(); ++i) {
        for (const char *result : kResultColumns) {
            // Both sides are normalized, so "Detrazione Spettante" is caught as well as
            // "detrazione_spettante".
            if (normalized[i] == NormalizedName(result)) {
                // The names are written out by hand here: a change to kResultColumns has to be
                // made in this text too.
                error = describe(i) + " ha il nome di una colonna che lo strumento aggiunge (" +
                        "saldo, detrazione_spettante, acconto, saldo_rata, detrazione_rata, " +
                        "esito): va rinominata o tolta";
                return std::nullopt;
            }
        }
        for (int c = 0; c < kColumnCount; ++c) {
            bool matches = false;
            for (const std::string_view spelling : kSpellings[c]) {
                matches = matches || normalized[i] == spelling;
            }
            if (!matches) {
                continue;
            }
            // An earlier field already took this column. With "quota;possesso" the second field
            // finds index[kPercentuale] at 0, and the message names columns 1 and 2.
            if (index[c] >= 0) {
                error = "le colonne " + std::to_string(index[c] + 1) + " (" +
                        Quoted(header[index[c]]) + ") e " + std::to_string(i + 1) + " (" +
                        Quoted(header[i]) + ") sono entrambe la colonna " + kColumnNames[c] +
                        ": ne va tenuta una sola";
                return std::nullopt;
            }
            index[c] = static_cast<int>(i);
        }
    }
    std::string missing;
    int count = 0;
    // Only the numeric columns, which come first in the enum, are required; an absent name column
    // keeps its -1.
    for (int c = 0; c < kNumericColumns; ++c) {
        if (index[c] < 0) {
            missing += missing.empty() ? "" : "; ";
            missing += std::string(kColumnNames[c]) + " (cercata come: " + kShownSpellings[c] + ")";
            ++count;
        }
    }
    if (count > 0) {
        std::string read;
        for (std::size_t i = 0; i < header.size(); ++i) {
            read += (i > 0 ? std::string(1, delimiter) : "") + header[i];
        }
        error = std::string(count == 1 ? "manca la colonna " : "mancano le colonne ") + missing +
                "; l'intestazione letta \u00E8: " + read;
        return std::nullopt;
    }
    return index;
}

}  // namespace tributello::batch
