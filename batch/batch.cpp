#include "batch.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "checks.h"
#include "cp1252.h"
#include "csv.h"
#include "ici.h"
#include "output.h"

namespace tributello::batch {
namespace {

// The columns the tool reads, in the window's reading order for the numbers.
enum Column {
    kRendita,
    kAliquota,
    kDetrazione,
    kPercentuale,
    kMesi,
    kRivalutazione,
    kNome,
    kCognome,
    kCodiceFiscale,
    kColumnCount
};
constexpr std::array<const char *, kColumnCount> kColumnNames = {
    "rendita",       "aliquota", "detrazione", "percentuale",   "mesi",
    "rivalutazione", "nome",     "cognome",    "codice_fiscale"};
constexpr int kNumericColumns = kNumberFields;
static_assert(kRendita == static_cast<int>(NumberField::kRendita) &&
              kRivalutazione == static_cast<int>(NumberField::kRivalutazione));

constexpr const char *kResultColumns[] = {"saldo",      "detrazione_spettante", "acconto",
                                          "saldo_rata", "detrazione_rata",      "esito"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsAscii(std::string_view s) {
    // Eight bytes at a time: a byte outside ASCII has its top bit set.
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        bits |= word;
    }
    for (; i < s.size(); ++i) {
        bits |= static_cast<unsigned char>(s[i]);
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

}  // namespace

RowResult CheckRow(const RowTexts &row, char separator) {
    const CheckOutcome outcome =
        CheckComputation({row.rendita, row.aliquota, row.detrazione, row.percentuale, row.mesi,
                          row.rivalutazione, row.nome, row.cognome, row.codiceFiscale},
                         separator);
    RowResult result;
    result.amounts = outcome.amounts;
    switch (outcome.stop) {
        case CheckStop::kNotANumber:
            // NumberField counts the columns in the same order as kColumnNames.
            result.esito = std::string(kColumnNames[static_cast<int>(outcome.field)]) +
                           ": non \u00E8 un numero";
            break;
        case CheckStop::kOverflow:
            result.esito = "importo fuori scala";
            break;
        case CheckStop::kNomeEmpty:
            result.esito = "nome vuoto";
            break;
        case CheckStop::kCognomeEmpty:
            result.esito = "cognome vuoto";
            break;
        case CheckStop::kCodiceFiscaleEmpty:
            result.esito = "codice fiscale vuoto";
            break;
        case CheckStop::kSaldoNotAboveZero:
            result.esito = "importo zero o negativo";
            break;
        case CheckStop::kReport:
            if (outcome.percentualeTooHigh) {
                result.esito = "percentuale superiore a 100";
            }
            if (outcome.mesiTooMany) {
                result.esito += result.esito.empty() ? "" : "; ";
                result.esito += "mesi superiori a 12";
            }
            if (result.esito.empty()) {
                result.accepted = true;
                result.esito = "ok";
            }
            break;
    }
    return result;
}

int Run(const Options &options, std::FILE *input, std::string_view inputName, std::FILE *output,
        std::FILE *errors) {
    const std::string name(inputName);
    auto fail = [&](long line, const std::string &message) {
        std::fprintf(errors, "tributello-batch: %s, riga %ld: %s\n", name.c_str(), line,
                     message.c_str());
        return kFailed;
    };

    CsvReader reader(input);
    CsvRecord header;
    int columns[kColumnCount];
    std::size_t headerSize = 0;
    char delimiter = ';';
    try {
        delimiter = reader.DetectDelimiter();
        if (!reader.Next(header)) {
            return fail(1, "il file è vuoto: manca l'intestazione");
        }
    } catch (const CsvError &e) {
        return fail(e.line, e.what());
    }
    headerSize = header.fields.size();
    for (const auto &f : header.fields) {
        if (!IsValidUtf8(f)) {
            return fail(header.line, "il testo non è UTF-8 valido");
        }
    }
    for (int c = 0; c < kColumnCount; ++c) {
        columns[c] = -1;
        for (std::size_t i = 0; i < headerSize; ++i) {
            if (EqualsIgnoringCase(TrimBlanks(header.fields[i]), kColumnNames[c])) {
                columns[c] = static_cast<int>(i);
                break;
            }
        }
    }
    std::string missing;
    for (int c = 0; c < kNumericColumns; ++c) {
        if (columns[c] < 0) {
            missing += missing.empty() ? "" : ", ";
            missing += kColumnNames[c];
        }
    }
    if (!missing.empty()) {
        return fail(header.line, "l'intestazione non ha le colonne: " + missing);
    }

    Output out(output, delimiter, options.separator);
    if (!options.report) {
        std::size_t most = MostFieldBytes(header.fields);
        for (const char *column : kResultColumns) {
            most += std::strlen(column) + 1;
        }
        out.Reserve(most);
        for (std::size_t i = 0; i < headerSize; ++i) {
            out.Field(header.fields[i]);
            out.Delimiter();
        }
        for (const char *column : kResultColumns) {
            out.Write(column);
            column == kResultColumns[5] ? out.Put('\n') : out.Delimiter();
        }
    }

    int status = kAllAccepted;
    CsvRecord record;
    std::string converted[kColumnCount];
    const std::string empty;
    auto writeFailed = [&] {
        std::fprintf(errors, "tributello-batch: errore di scrittura: %s\n", std::strerror(errno));
        return kFailed;
    };
    while (true) {
        try {
            if (!reader.Next(record)) {
                break;
            }
        } catch (const CsvError &e) {
            if (!out.Flush()) {
                return writeFailed();
            }
            return fail(e.line, e.what());
        }
        if (record.fields.size() > headerSize) {
            if (!out.Flush()) {
                return writeFailed();
            }
            return fail(record.line, "la riga ha " + std::to_string(record.fields.size()) +
                                         " campi, l'intestazione ne ha " +
                                         std::to_string(headerSize));
        }
        bool ascii = true;
        for (const auto &f : record.fields) {
            if (!IsAscii(f)) {
                ascii = false;
                if (!IsValidUtf8(f)) {
                    if (!out.Flush()) {
                        return writeFailed();
                    }
                    return fail(record.line, "il testo non è UTF-8 valido");
                }
            }
        }
        record.fields.resize(headerSize);

        std::string_view texts[kColumnCount];
        for (int c = 0; c < kColumnCount; ++c) {
            const std::string &field = columns[c] < 0 ? empty : record.fields[columns[c]];
            if (ascii || IsAscii(field)) {
                texts[c] = field;
            } else {
                converted[c] = *Utf8ToCp1252(field);
                texts[c] = converted[c];
            }
        }
        const RowResult result = CheckRow({texts[kRendita], texts[kAliquota], texts[kDetrazione],
                                           texts[kPercentuale], texts[kMesi], texts[kRivalutazione],
                                           texts[kNome], texts[kCognome], texts[kCodiceFiscale]},
                                          options.separator);
        if (!result.accepted) {
            status = kSomeRefused;
            if (options.report || options.listRefused) {
                std::fprintf(errors, "tributello-batch: %s, riga %ld: %s\n", name.c_str(),
                             record.line, result.esito.c_str());
            }
        }

        if (options.report) {
            if (result.accepted) {
                const PaymentReport report =
                    BuildPaymentReport({texts[kNome], texts[kCognome], texts[kCodiceFiscale],
                                        texts[kAliquota], texts[kRendita]},
                                       result.amounts, options.date, options.separator);
                for (const std::string &line : report) {
                    const std::string utf8 = Cp1252ToUtf8(line);
                    if (!out.Reserve(utf8.size() + 2)) {
                        return writeFailed();
                    }
                    out.Write(utf8);
                    out.Put('\n');
                }
                out.Put('\n');
            }
        } else {
            const std::size_t most = MostFieldBytes(record.fields) +
                                     5 * (Output::kMostAmountBytes + 1) + 2 * result.esito.size() +
                                     3;
            if (!out.Reserve(most)) {
                return writeFailed();
            }
            for (std::size_t i = 0; i < headerSize; ++i) {
                out.Field(record.fields[i]);
                out.Delimiter();
            }
            if (result.accepted) {
                const IciAmounts &a = result.amounts;
                for (const double amount :
                     {a.saldo, a.detrazioneSpettante, a.acconto, a.saldoRata, a.detrazioneRata}) {
                    out.Amount(amount);
                    out.Delimiter();
                }
            } else {
                for (int i = 0; i < 5; ++i) {
                    out.Delimiter();
                }
            }
            out.Field(result.esito);
            out.Put('\n');
        }
    }
    if (!out.Flush()) {
        return writeFailed();
    }
    return status;
}

}  // namespace tributello::batch
