// SPDX-License-Identifier: EUPL-1.2
// The command line of the batch tool, parsed by CLI11: short and long options, "--opt=value",
// "--" before a file name that begins with "-". Usage errors are one line in Italian.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arguments.h"
#include "cp1252.h"
#include "encoding.h"

namespace tributello::batch {

namespace {

// The most jobs: more threads than this only take memory.
constexpr long kMaxJobs = 256;

// Checks the shape by position before anything is converted, so the `atoi` calls see only digits.
// "2024-1-5" fails on its length and "2024/01/05" on its separators, while "2024-02-30" has the
// right shape and is left to `IsCalendarDate`.
std::optional<Date> ParseDate(const std::string &text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    // The pieces are year, month and day, cut at offsets 0, 5 and 8.
    const Date date{std::atoi(text.substr(0, 4).c_str()), std::atoi(text.substr(5, 2).c_str()),
                    std::atoi(text.substr(8, 2).c_str())};
    if (!IsCalendarDate(date)) {
        return std::nullopt;
    }
    return date;
}

// One character given on the command line (UTF-8) as a Windows-1252 byte.
std::optional<char> SingleCharacter(const std::string &text) {
    // The length is tested after the conversion, because one character may take several UTF-8
    // bytes: the euro sign is three bytes in the argument and one in Windows-1252. An empty
    // argument converts to nothing and is refused by the same test.
    std::string single;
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
            // The cast matters where `char` is signed: bytes from 0x80 up would compare as
            // negative and be escaped, breaking up the UTF-8 letters that now pass through whole.
            // An escape character comes out as \x1B.
            shown += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The option that a CLI11 message is about: its first word, when it begins with "-".
std::string OptionOf(const std::string &message) {
    // The word ends at the first colon or space, so "--date: 1 required" gives "--date". With
    // neither present, `end` is `npos` and the whole message is the word.
    const std::size_t end = message.find_first_of(": ");
    const std::string first = message.substr(0, end);
    return !first.empty() && first[0] == '-' ? first : std::string();
}

// What the command line gave, as CLI11 collects it: every value of each option, so that a
// repeated option can be told from a missing value.
struct Given {
    // These hold the raw text. `Declare` binds CLI11 to them, and the `Take` functions check and
    // convert it afterwards.
    std::vector<std::string> delimiter, decimal, date, encoding, outputEncoding, output, jobs, pdf;
    // `extras` is not bound to CLI11: `ParseArguments` fills it after the parse with the arguments
    // that matched nothing.
    std::vector<std::string> files, extras;
};

// The options that take a value: CLI11's names, and the one the messages give.
struct Valued {
    const char *names;
    const char *shown;
    // A pointer to member, so that the table can be constant while `Declare` and `TakeRepeated`
    // apply it to whichever `Given` they are handed.
    std::vector<std::string> Given::*values;
};
// A row here gives an option both its declaration and its check for repeats; its value still needs
// a `Take` function to reach the `CommandLine`. Two spellings in one row share one vector, so
// `--decimal` together with `--separator` counts as a repetition.
const Valued kValued[] = {
    {"-d,--delimiter", "--delimiter", &Given::delimiter},
    {"--decimal,--separator", "--decimal", &Given::decimal},
    {"--date", "--date", &Given::date},
    {"--encoding", "--encoding", &Given::encoding},
    {"--output-encoding", "--output-encoding", &Given::outputEncoding},
    {"-o,--output", "--output", &Given::output},
    {"-j,--jobs", "--jobs", &Given::jobs},
    {"--pdf", "--pdf", &Given::pdf},
};

// CLI11 keeps references to the fields bound here and writes to them during the parse, so
// `command` and `given` must stay alive and in place until then.
void Declare(CLI::App &app, CommandLine &command, Given &given) {
    Options &options = command.options;
    // Called without a name, this removes CLI11's built-in help option, which would claim the same
    // names and end the parse with an exception. Help becomes a plain flag instead.
    app.set_help_flag();
    // Unknown arguments are collected instead of raising an error, so that `TakeFile` can judge
    // them and word the message.
    app.allow_extras(true);
    app.add_flag("-h,--help", command.help);
    app.add_flag("-V,--version", command.version);
    app.add_flag("--report", options.report);
    app.add_flag("-q,--quiet", options.quiet);
    for (const Valued &option : kValued) {
        // One value for each time the option is given, all of them kept.
        app.add_option(option.names, given.*option.values)->allow_extra_args(false)->take_all();
    }
    // Bound to a vector although one file is allowed: a second name is then kept, and `TakeFile`
    // can quote both.
    app.add_option("FILE", given.files);
}

// Parses the arguments; the usage error, or nothing.
std::string Parse(CLI::App &app, const std::vector<std::string> &arguments) {
    // CLI11 takes a vector of arguments last first (it pops each next one from the back), as its
    // parse(argc, argv) makes it.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // `ArgumentMismatch` derives from `ParseError`, so its handler has to come first, or a missing
    // value would get the general message.
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch &e) {
        const std::string option = OptionOf(e.what());
        return option.empty() ? std::string("manca il valore di un'opzione")
                              : "manca il valore di " + option;
    } catch (const CLI::ParseError &e) {
        // The library's text may quote what the user typed, hence `Shown`, which keeps the message
        // on one line.
        return std::string("argomenti non validi: ") + Shown(e.what());
    }
    return {};
}

// Runs before the other steps, which read just element 0 of each vector and would silently drop a
// second value. Repeating the same value is refused too. The `CommandLine` parameter is unused and
// there to fit the `Step` signature.
std::string TakeRepeated(const Given &given, CommandLine &) {
    for (const Valued &option : kValued) {
        const std::vector<std::string> &values = given.*option.values;
        if (values.size() > 1) {
            return std::string("l'opzione ") + option.shown + " \u00E8 data pi\u00F9 volte (\"" +
                   Shown(values[0]) + "\" e \"" + Shown(values[1]) + "\"): va data una volta sola";
        }
    }
    return {};
}

// Merges the names CLI11 took as FILE with those left among the extras, then allows one at most.
std::string TakeFile(const Given &given, CommandLine &command) {
    std::vector<std::string> files = given.files;
    bool onlyFiles = false;  // after "--"
    for (const std::string &extra : given.extras) {
        // Only the first "--" is a marker; a later one is a file name like any other argument
        // after it.
        if (extra == "--" && !onlyFiles) {
            onlyFiles = true;
        } else if (!onlyFiles && extra.size() > 1 && extra[0] == '-') {
            return "opzione sconosciuta: " + Shown(extra);
        } else {
            files.push_back(extra);
        }
    }
    if (files.size() > 1) {
        return "un solo FILE per volta (dati: " + Shown(files[0]) + " e " + Shown(files[1]) + ")";
    }
    // With no name given, `command.file` keeps its initial "-".
    if (!files.empty()) {
        command.file = files[0];
    }
    return {};
}

// Without the option, the date stays the `today` that `ParseArguments` put in beforehand.
std::string TakeDate(const Given &given, CommandLine &command) {
    Options &options = command.options;
    if (given.date.empty()) {
        return {};
    }
    const auto parsed = ParseDate(given.date[0]);
    if (!parsed) {
        return "--date: data non valida: \"" + Shown(given.date[0]) + "\" (serve AAAA-MM-GG)";
    }
    options.date = *parsed;
    return {};
}

// Must run before `TakeDelimiter`, which compares the delimiter with the separator settled here.
std::string TakeDecimal(const Given &given, CommandLine &command) {
    Options &options = command.options;
    if (given.decimal.empty()) {
        return {};
    }
    const auto single = SingleCharacter(given.decimal[0]);
    if (!single || !AllowedSeparator(*single)) {
        return "--decimal: \"" + Shown(given.decimal[0]) +
               "\" non pu\u00F2 essere il separatore decimale: serve un solo carattere "
               "stampabile che non sia una cifra, +, -, E, e, \u20AC, lo spazio o le virgolette "
               "(di solito , o .)";
    }
    options.separator = *single;
    // Tells an explicit choice from the system's default, which `ParseArguments` marks with true.
    options.separatorFromSystem = false;
    return {};
}

// After TakeDecimal: the two may not be the same character.
std::string TakeDelimiter(const Given &given, CommandLine &command) {
    Options &options = command.options;
    if (given.delimiter.empty()) {
        return {};
    }
    const std::string &text = given.delimiter[0];
    // Accepts the word "tab" and also a backslash followed by "t", two characters that a shell may
    // pass on as typed. Other text goes through `SingleCharacter`, which also takes a real tab.
    const auto single = text == "tab" || text == "\\t" ? '\t' : SingleCharacter(text);
    if (!single || !AllowedDelimiter(*single)) {
        return "--delimiter: \"" + Shown(text) +
               "\" non pu\u00F2 essere il delimitatore dei campi: serve tab o un solo segno di "
               "punteggiatura ASCII diverso dalle virgolette (; , | ...)";
    }
    // The separator may still be the system's here: where that is a comma, `-d ,` alone is
    // refused, while `-d , --decimal .` passes.
    if (*single == options.separator) {
        return "il delimitatore dei campi e il separatore decimale sono entrambi \"" + Shown(text) +
               "\": indicarne un altro con --decimal o --delimiter";
    }
    options.delimiter = *single;
    return {};
}

// Both encodings stay as they were when not given; the help text describes what then applies.
std::string TakeEncodings(const Given &given, CommandLine &command) {
    Options &options = command.options;
    if (!given.encoding.empty()) {
        // The result is stored before it is tested; an empty one means an unknown name, and the
        // error ends the parse, so it never reaches the caller.
        options.encoding = EncodingNamed(given.encoding[0]);
        if (!options.encoding) {
            return "--encoding: \"" + Shown(given.encoding[0]) +
                   "\" non \u00E8 una codifica nota: utf-8 o windows-1252";
        }
    }
    if (!given.outputEncoding.empty()) {
        // A lower-case copy is compared, so that the message can still show the name as typed.
        std::string lower = given.outputEncoding[0];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The names with a byte-order mark are matched here, since they stand for an encoding plus
        // a flag; `EncodingNamed` yields the encoding alone.
        if (lower == "utf-8-bom" || lower == "utf8-bom") {
            options.outputEncoding = OutputEncoding{Encoding::kUtf8, true};
        } else if (const auto named = EncodingNamed(lower)) {
            options.outputEncoding = OutputEncoding{*named, false};
        } else {
            return "--output-encoding: \"" + Shown(given.outputEncoding[0]) +
                   "\" non \u00E8 una codifica nota: utf-8, utf-8-bom o windows-1252";
        }
    }
    return {};
}

// `ParseArguments` has already set a default, which stays when the option is absent.
std::string TakeJobs(const Given &given, CommandLine &command) {
    Options &options = command.options;
    if (given.jobs.empty()) {
        return {};
    }
    const std::string &text = given.jobs[0];
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // `end` must reach the terminating null, so "4x" is refused although 4 was read. A number too
    // large for `long` comes back as the largest or smallest `long` and fails the range test, as 0
    // and 257 do.
    if (text.empty() || *end != '\0' || n < 1 || n > kMaxJobs) {
        return "--jobs: \"" + Shown(text) + "\" non va: serve un numero da 1 a " +
               std::to_string(kMaxJobs);
    }
    options.jobs = static_cast<unsigned>(n);
    return {};
}

// "-" for the output is standard output, as no -o.
std::string TakeOutputs(const Given &given, CommandLine &command) {
    if (!given.output.empty() && given.output[0] != "-") {
        command.output = given.output[0];
    }
    // Unlike for `-o`, "-" has no special meaning here and is stored as given.
    if (!given.pdf.empty()) {
        command.pdf = given.pdf[0];
    }
    return {};
}

// The options' values into `command`, in an order where each may rely on those before; the
// first usage error, or nothing.
std::string Interpret(const Given &given, CommandLine &command) {
    using Step = std::string (*)(const Given &, CommandLine &);
    // The order carries two dependencies: `TakeRepeated` comes before all steps that read a first
    // value, and `TakeDecimal` before `TakeDelimiter`. With several mistakes, the earliest step
    // decides which one is reported.
    for (const Step step : {TakeRepeated, TakeFile, TakeDate, TakeDecimal, TakeDelimiter,
                            TakeEncodings, TakeJobs, TakeOutputs}) {
        if (std::string problem = step(given, command); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

}  // namespace

std::string VersionText() {
    // The pieces are joined as adjacent literals, so `TRIBUTELLO_VERSION` has to be a macro for a
    // string literal.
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
        "      --decimal C          separatore decimale (predefinito: quello che dicono i\n"
        "                           numeri dell'elenco, o quello del sistema: la regola \u00E8\n"
        "                           in tributello-batch(1));\n"
        "                           --separator \u00E8 il suo vecchio nome\n"
        "      --date AAAA-MM-GG    data dei prospetti, per l'anno (predefinita: oggi)\n"
        "      --report             scrive i prospetti di pagamento invece del CSV\n";
    // Only the help text depends on `withPdf`: `Declare` adds `--pdf` in either case, so a build
    // without printing has to deal with `command.pdf` itself.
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
        "  -j, --jobs N             calcola le righe con N thread, da 1 a " +
        std::to_string(kMaxJobs) +
        " (predefinito: uno\n"
        "                           per core)\n"
        "  -q, --quiet              non elenca le righe rifiutate e non scrive il riepilogo\n"
        "  -h, --help               mostra questo aiuto\n"
        "  -V, --version            mostra la versione\n"
        "\n"
        "Stato d'uscita: 0 tutte le righe accettate, 1 qualche riga rifiutata, 2 errore.\n";
    return text;
}

void ReportUsageError(std::FILE *errors, const std::string &problem) {
    // The problem may contain a percent sign from the user's input, so it is passed as an argument
    // and not as part of the format.
    std::fprintf(errors, "tributello-batch: %s (tributello-batch --help per l'uso)\n",
                 problem.c_str());
}

std::optional<CommandLine> ParseArguments(const std::vector<std::string> &arguments, char separator,
                                          const Date &today, unsigned jobs, std::FILE *errors) {
    CommandLine command;
    Options &options = command.options;
    // Defaults go in before the parse, and each `Take` function overwrites its own only when the
    // option was given.
    options.separator = separator;
    options.separatorFromSystem = true;
    options.date = today;
    // A default above the limit is lowered silently, say 384 cores to 256, whereas `-j 384` is a
    // usage error.
    options.jobs = std::min<unsigned>(jobs, kMaxJobs);
    Given given;
    CLI::App app("tributello-batch");
    Declare(app, command, given);
    std::string problem = Parse(app, arguments);
    // Help and version skip the interpretation, so `--help --date x` still shows the help. Errors
    // found by CLI11 itself, such as a missing value, are reported even then.
    if (problem.empty() && !command.help && !command.version) {
        given.extras = app.remaining();
        problem = Interpret(given, command);
    }
    if (!problem.empty()) {
        ReportUsageError(errors, problem);
        return std::nullopt;
    }
    return command;
}

}  // namespace tributello::batch
