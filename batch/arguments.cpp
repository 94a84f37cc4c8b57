// SPDX-License-Identifier: EUPL-1.2
// The command line of the batch tool, parsed by CLI11: short and long options, "--opt=value",
// "--" before a file name that begins with "-". Usage errors are one line in Italian.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch.h"
#include "encoding.h"

namespace tributello::batch {

namespace {

// Turns the command line into an Options value, or into one Italian error line and an empty
// result. CLI11 only splits the arguments, leaving most values as text. ParseArguments then checks
// those values itself, so that each error has its own wording. The helpers parse the date, reduce
// a character to one Windows-1252 byte and escape text for messages. The order matters in one
// place: the decimal separator is settled before the delimiter, which is compared with it.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Accepts exactly AAAA-MM-GG and a day that exists: 2024-02-29 passes, while 2023-02-29 and
// 1900-02-29 give nothing.
std::optional<Date> ParseDate(const std::string &text) {
    // The length is tested first, so that the fixed indices here and below stay inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    // With the eight places known to be digits, atoi below cannot meet a sign, a space or a
    // letter. It reads in base ten, so "08" is 8.
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const Date date{std::atoi(text.substr(0, 4).c_str()), std::atoi(text.substr(5, 2).c_str()),
                    std::atoi(text.substr(8, 2).c_str())};
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it indexes kDays.
    if (date.month < 1 || date.month > 12 || date.day < 1) {
        return std::nullopt;
    }
    // February of a leap year gets its extra day here, since the table holds 28.
    const int days = kDays[date.month - 1] + (date.month == 2 && IsLeapYear(date.year) ? 1 : 0);
    if (date.day > days) {
        return std::nullopt;
    }
    return date;
}

// One character given on the command line (UTF-8) as a Windows-1252 byte.
std::optional<char> SingleCharacter(const std::string &text) {
    std::string single;
    // The size is counted after the conversion: "è" is two bytes in UTF-8 but one in Windows-1252,
    // so it passes. An empty text and two characters both fail the size test.
    if (!AppendConverted(single, text, Encoding::kUtf8, Encoding::kCp1252) || single.size() != 1) {
        return std::nullopt;
    }
    return single.front();
}

// A value as a message shows it: control characters as escapes, so that the message stays one
// line.
std::string Shown(const std::string &value) {
    std::string shown;
    for (const char c : value) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // The longest result is four characters, such as \x1F, and the final zero, so eight
            // bytes are enough.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
            shown += code;
        } else {
            // Bytes from 0x80 up arrive here because the test above compares them as unsigned.
            // UTF-8 letters in a file name are therefore kept whole.
            shown += c;
        }
    }
    return shown;
}

// The option that a CLI11 message is about: its first word, when it begins with "-".
std::string OptionOf(const std::string &message) {
    // For a text beginning "--date: " the word ends at the colon, giving "--date". With no colon
    // or space, the whole message is taken.
    const std::size_t end = message.find_first_of(": ");
    const std::string first = message.substr(0, end);
    return !first.empty() && first[0] == '-' ? first : std::string();
}

}  // namespace

// Works on a Windows-1252 byte, as SingleCharacter returns it. What is refused could be part of a
// number, is the CSV quote, or cannot be seen in a message.
bool AllowedSeparator(char separator) {
    const auto c = static_cast<unsigned char>(separator);
    // 0xA0 is the no-break space; everything up to 0x20 covers the controls, tab and space.
    if (c <= 0x20 || c == 0x7F || c == 0xA0 || (c >= '0' && c <= '9')) {
        return false;
    }
    // Windows-1252 assigns no character to these five bytes.
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
        return false;
    }
    return separator != '+' && separator != '-' && separator != 'E' && separator != 'e' &&
           separator != '"';
}

bool AllowedDelimiter(char delimiter) {
    const auto c = static_cast<unsigned char>(delimiter);
    // Tab is a control character outside the punctuation ranges, so it is let through first.
    if (delimiter == '\t') {
        return true;
    }
    // The four ranges are the printable ASCII signs around the digits and letters; space, at 0x20,
    // is just outside.
    const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                             (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    // The double quote lies in the first range, but the CSV reader takes it as the opening of a
    // quoted field.
    return punctuation && delimiter != '"';
}

std::string VersionText() {
    // The macro must be a string literal, because it is joined to its neighbours at compile time.
    return "tributello-batch " TRIBUTELLO_VERSION "\n";
}

std::string UsageText(bool withPdf) {
    std::string text =
        "Uso: tributello-batch [OPZIONI] [FILE]\n"
        "Calcola l'ICI per ogni fabbricato di un elenco CSV (da FILE, o dallo standard input se\n"
        "FILE manca o \u00E8 \"-\") e ne scrive gli importi, o i prospetti di pagamento.\n"
        "\n"
        "  -d, --delimiter C        delimitatore dei campi: ; , tab | o un altro segno\n"
        "                           (predefinito: il primo ; , o tab dell'intestazione)\n"
        "      --decimal C          separatore decimale (predefinito: quello del sistema);\n"
        "                           --separator \u00E8 il suo vecchio nome\n"
        "      --date AAAA-MM-GG    data dei prospetti, per l'anno (predefinita: oggi)\n"
        "      --report             scrive i prospetti di pagamento invece del CSV\n";
    // The PDF lines go in the middle of the list of options, which is why the text is built in
    // pieces.
    if (withPdf) {
        text +=
            "      --pdf FILE           scrive anche il PDF dei prospetti: una pagina per ogni\n"
            "                           riga accettata, come la stampa della finestra\n";
    }
    text +=
        "      --encoding COD       codifica dell'elenco: utf-8 o windows-1252\n"
        "                           (predefinita: riconosciuta dal testo)\n"
        "      --output-encoding COD\n"
        "                           codifica dell'uscita: utf-8, utf-8-bom o windows-1252\n"
        "                           (predefinita: quella dell'elenco)\n"
        "  -o, --output FILE        scrive in FILE invece che sullo standard output\n"
        "  -j, --jobs N             calcola le righe con N thread (predefinito: uno per core)\n"
        "  -q, --quiet              non elenca le righe rifiutate e non scrive il riepilogo\n"
        "  -h, --help               mostra questo aiuto\n"
        "  -V, --version            mostra la versione\n"
        "\n"
        "Stato d'uscita: 0 tutte le righe accettate, 1 qualche riga rifiutata, 2 errore.\n";
    return text;
}

// Works in two stages: CLI11 sorts the arguments into strings and flags, then each option that was
// given is checked and stored over its default. The first error ends the parse, so at most one
// message is written to `errors`.
std::optional<Options> ParseArguments(const std::vector<std::string> &arguments, char separator,
                                      const Date &today, unsigned jobs, std::FILE *errors) {
    auto usage = [&](const std::string &message) -> std::optional<Options> {
        std::fprintf(errors, "tributello-batch: %s (tributello-batch --help per l'uso)\n",
                     message.c_str());
        return std::nullopt;
    };
    Options options;
    options.separator = separator;
    // Stays true unless --decimal is given; DecideSeparator then lets the list's own numbers
    // outweigh the system's separator.
    options.separatorFromSystem = true;
    options.date = today;
    options.jobs = jobs;

    CLI::App app("tributello-batch");
    // Called without a name, this removes CLI11's built-in help flag, so that -h,--help can be an
    // ordinary flag and parse does not throw for it.
    app.set_help_flag();
    // Unknown arguments are collected instead of thrown, and the loop over remaining() judges
    // them.
    app.allow_extras(true);
    // The number of jobs is text as well, so that its conversion and range are checked below with
    // a message of its own.
    std::string delimiter, decimal, date, encoding, outputEncoding, jobsText;
    std::vector<std::string> files;
    app.add_flag("-h,--help", options.help);
    app.add_flag("-V,--version", options.version);
    app.add_flag("--report", options.report);
    app.add_flag("-q,--quiet", options.quiet);
    auto *delimiterOption = app.add_option("-d,--delimiter", delimiter);
    auto *decimalOption = app.add_option("--decimal,--separator", decimal);
    auto *dateOption = app.add_option("--date", date);
    auto *encodingOption = app.add_option("--encoding", encoding);
    auto *outputEncodingOption = app.add_option("--output-encoding", outputEncoding);
    app.add_option("-o,--output", options.output);
    auto *jobsOption = app.add_option("-j,--jobs", jobsText);
    app.add_option("--pdf", options.pdf);
    app.add_option("FILE", files);

    // CLI11's parse of a vector expects the arguments in reverse order, the first one last.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch &e) {
        // ArgumentMismatch derives from ParseError, so its handler has to come first.
        const std::string option = OptionOf(e.what());
        return usage(option.empty() ? std::string("manca il valore di un'opzione")
                                    : "manca il valore di " + option);
    } catch (const CLI::ParseError &e) {
        return usage(std::string("argomenti non validi: ") + Shown(e.what()));
    }
    // Leaves before the values are checked, so --help with an impossible --date still shows the
    // help.
    if (options.help || options.version) {
        return options;
    }
    bool onlyFiles = false;  // after "--"
    for (const std::string &extra : app.remaining()) {
        // Only the first "--" is the marker; a second one is taken as a file name.
        if (extra == "--" && !onlyFiles) {
            onlyFiles = true;
        } else if (!onlyFiles && extra.size() > 1 && extra[0] == '-') {
            // A lone "-" does not come here, as its size is 1: it is a name for standard input.
            return usage("opzione sconosciuta: " + Shown(extra));
        } else {
            files.push_back(extra);
        }
    }
    // Counts both the names CLI11 matched to FILE and those added from the extras.
    if (files.size() > 1) {
        return usage("un solo FILE per volta (dati: " + Shown(files[0]) + " e " + Shown(files[1]) +
                     ")");
    }
    if (!files.empty()) {
        options.file = files[0];
    }
    if (dateOption->count() > 0) {
        const auto parsed = ParseDate(date);
        if (!parsed) {
            return usage("--date: data non valida: \"" + Shown(date) + "\" (serve AAAA-MM-GG)");
        }
        options.date = *parsed;
    }
    // count() tells an option given with an empty value from one not given, so an empty --decimal
    // is an error and not the default.
    if (decimalOption->count() > 0) {
        const auto single = SingleCharacter(decimal);
        if (!single || !AllowedSeparator(*single)) {
            return usage("--decimal: \"" + Shown(decimal) +
                         "\" non pu\u00F2 essere il separatore decimale: serve un solo "
                         "carattere stampabile che non sia una cifra, +, -, E, e, lo spazio "
                         "o le virgolette (di solito , o .)");
        }
        options.separator = *single;
        options.separatorFromSystem = false;
    }
    if (delimiterOption->count() > 0) {
        std::optional<char> single;
        // Both the word and the two characters backslash and t are accepted, since a real tab is
        // awkward to type in a shell.
        if (delimiter == "tab" || delimiter == "\\t") {
            single = '\t';
        } else {
            single = SingleCharacter(delimiter);
        }
        if (!single || !AllowedDelimiter(*single)) {
            return usage("--delimiter: \"" + Shown(delimiter) +
                         "\" non pu\u00F2 essere il delimitatore dei campi: serve tab o un solo "
                         "segno di punteggiatura ASCII diverso dalle virgolette (; , | ...)");
        }
        options.delimiter = *single;
        // The separator is the one from --decimal or, without it, the system's. With a system
        // separator "," the option -d , is therefore refused unless --decimal names another.
        if (*single == options.separator) {
            return usage("il delimitatore dei campi e il separatore decimale sono entrambi \"" +
                         Shown(delimiter) + "\": indicarne un altro con --decimal o --delimiter");
        }
    }
    if (encodingOption->count() > 0) {
        options.encoding = EncodingNamed(encoding);
        if (!options.encoding) {
            return usage("--encoding: \"" + Shown(encoding) +
                         "\" non \u00E8 una codifica nota: utf-8 o windows-1252");
        }
    }
    if (outputEncodingOption->count() > 0) {
        // The lower-case copy is for comparing; the message shows the text as it was typed.
        std::string lower = outputEncoding;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The names with a byte-order mark are tried before EncodingNamed, whose result has no
        // place for the mark.
        if (lower == "utf-8-bom" || lower == "utf8-bom") {
            options.outputEncoding = OutputEncoding{Encoding::kUtf8, true};
        } else if (const auto named = EncodingNamed(lower)) {
            options.outputEncoding = OutputEncoding{*named, false};
        } else {
            return usage("--output-encoding: \"" + Shown(outputEncoding) +
                         "\" non \u00E8 una codifica nota: utf-8, utf-8-bom o windows-1252");
        }
    }
    if (jobsOption->count() > 0) {
        char *end = nullptr;
        const long n = std::strtol(jobsText.c_str(), &end, 10);
        // The test of *end refuses "8x". A number too large for a long comes back from strtol as
        // the largest long, so the upper bound refuses it too.
        if (jobsText.empty() || *end != '\0' || n < 1 || n > 256) {
            return usage("--jobs: \"" + Shown(jobsText) + "\" non va: serve un numero da 1 a 256");
        }
        options.jobs = static_cast<unsigned>(n);
    }
    // After this a "-" never reaches the caller as the name of an output file; a file really
    // called that can be given as ./-.
    if (options.output == "-") {
        options.output.clear();
    }
    return options;
}

}  // namespace tributello::batch
