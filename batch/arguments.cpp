// The command line of the batch tool.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch.h"
#include "cp1252.h"

namespace tributello::batch {

const char *const kUsage =
    "Uso: tributello-batch [--separator C] [--date AAAA-MM-GG] [--report] [FILE]\n"
    "Calcola l'ICI per ogni fabbricato di un elenco CSV (da FILE, o dallo standard input\n"
    "se FILE manca o è \"-\").\n"
    "  --separator C   separatore decimale (predefinito: quello del sistema)\n"
    "  --date D        data dei prospetti, per l'anno (predefinita: oggi)\n"
    "  --report        scrive i prospetti di pagamento invece del CSV\n"
    "Stato d'uscita: 0 tutte le righe accettate, 1 qualche riga rifiutata, 2 errore.\n";

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<Date> ParseDate(const std::string &text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const Date date{std::atoi(text.substr(0, 4).c_str()), std::atoi(text.substr(5, 2).c_str()),
                    std::atoi(text.substr(8, 2).c_str())};
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.month < 1 || date.month > 12 || date.day < 1) {
        return std::nullopt;
    }
    const int days = kDays[date.month - 1] + (date.month == 2 && IsLeapYear(date.year) ? 1 : 0);
    if (date.day > days) {
        return std::nullopt;
    }
    return date;
}

}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string> &arguments, char separator,
                                      const Date &today, bool &help, std::FILE *errors) {
    Options options;
    options.separator = separator;
    options.date = today;
    help = false;
    bool haveFile = false;
    auto usage = [&](const std::string &message) -> std::optional<Options> {
        std::fprintf(errors, "tributello-batch: %s\n%s", message.c_str(), kUsage);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        if (a == "--help" || a == "-h") {
            help = true;
            return options;
        }
        if (a == "--report") {
            options.report = true;
        } else if (a == "--separator" || a == "--date") {
            if (i + 1 == arguments.size()) {
                return usage("manca il valore di " + a);
            }
            const std::string &value = arguments[++i];
            if (a == "--date") {
                const auto date = ParseDate(value);
                if (!date) {
                    return usage("data non valida: " + value + " (serve AAAA-MM-GG)");
                }
                options.date = *date;
            } else {
                const auto single = Utf8ToCp1252(value);
                if (!single || single->size() != 1) {
                    return usage("il separatore deve essere un solo carattere: " + value);
                }
                options.separator = single->front();
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usage("opzione sconosciuta: " + a);
        } else if (haveFile) {
            return usage("un solo FILE per volta");
        } else {
            options.file = a;
            haveFile = true;
        }
    }
    return options;
}

}  // namespace tributello::batch
