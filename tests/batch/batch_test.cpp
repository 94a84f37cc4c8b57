// SPDX-License-Identifier: EUPL-1.2
// The batch tool in the process: its stages, its options and the fault fixtures, on every
// platform (the Windows build runs these under wine).
#include "batch.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#include <csignal>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "columns.h"
#include "cp1252.h"
#include "csv.h"
#include "ici.h"
#include "output.h"
#include "rows.h"

namespace tributello::batch {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// An empty temporary file, open for reading and writing bytes, removed when closed.
std::FILE *TemporaryFile() {
#ifdef _WIN32
    // msvcrt's tmpfile() creates its file in the root of the drive, where users may not write.
    wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"trb", 0, path) == 0) {
        return nullptr;
    }
    return _wfopen(path, L"w+bD");
#else
    return std::tmpfile();
#endif
}

std::FILE *FileHolding(const std::string &text) {
    std::FILE *file = TemporaryFile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::rewind(file);
    return file;
}

// Everything written to the file, which is then closed.
std::string ReadBackAndClose(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, n);
    }
    std::fclose(file);
    return text;
}

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the tool on `input` held in memory, with the command line `arguments` (a comma as the
// system's separator, 10 May 2006 as today, one job unless they say otherwise).
Outcome RunWith(const std::vector<std::string> &arguments, const std::string &input,
                char systemSeparator = ',') {
    std::FILE *err = TemporaryFile();
    const auto options = ParseArguments(arguments, systemSeparator, {2006, 5, 10}, 1, err);
    if (!options) {
        return {kFailed, "", ReadBackAndClose(err)};
    }
    std::FILE *in = FileHolding(input);
    std::FILE *out = TemporaryFile();
    const int status = Run(*options, in, "elenco.csv", out, err);
    std::fclose(in);
    return {status, ReadBackAndClose(out), ReadBackAndClose(err)};
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::string kHeader =
    "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;"
    "detrazione;percentuale;mesi\n";

TEST(Batch, SampleFileGivesTheWindowsAmounts) {
    const Outcome o = RunWith({}, ReadFile(TRIBUTELLO_SAMPLE_CSV));
    EXPECT_EQ(o.status, kAllAccepted);
    EXPECT_EQ(o.err,
              "tributello-batch: elenco.csv: 5 righe lette, 5 accettate, 0 rifiutate; separatore "
              "decimale \",\" (dall'elenco)\n");
    const std::vector<std::string> expected = {
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;"
        "mesi;note;saldo;detrazione_spettante;acconto;saldo_rata;detrazione_rata;esito",
        "ALFA;BETA;ABCDEF12G34H567I;1000,00;5;7;103,29;100;12;abitazione principale;"
        "631,71;103,29;315,86;315,86;51,65;ok",
        "ALFA;BETA;ABCDEF12G34H567I;850,50;5;6,5;103,29;50;6;met\u00E0, da giugno;"
        "119,29;25,82;59,65;59,65;12,91;ok",
        "GAMMA;DELTA;GMMDLT70A01H501X;1234,56;5;4;100,21;100;12;;"
        "418,31;100,21;209,15;209,15;50,1;ok",
        "EPSILON;ZETA;PSLZTE65B41F205Y;1560,40;0;4,5;258,23;100;6;\"box; cantina\";"
        "221,97;129,12;110,99;110,99;64,56;ok",
        "ETA;THETA;THTTEH80C12L219Z;548,20;0;6;103,29;50;4;;37,6;17,21;18,8;18,8;8,61;ok",
    };
    EXPECT_EQ(Lines(o.out), expected);
}

struct RefusalCase {
    const char *row;  // nome..mesi in the header's order
    const char *esito;
};

TEST(Batch, RefusedRowsNameTheirReasonInTheWindowsOrder) {
    const RefusalCase cases[] = {
        {"A;B;C;x;5;7;0;100;12", "rendita: non \u00E8 un numero"},
        // The window reads rendita, aliquota, detrazione, percentuale, mesi, rivalutazione.
        {"A;B;C;1000;x;7;0;100;y", "mesi: non \u00E8 un numero"},
        {"A;B;C;1000;x;7;0;100;12", "rivalutazione: non \u00E8 un numero"},
        {"A;B;C;1000;5;;0;100;12", "aliquota: non \u00E8 un numero"},
        {"A;B;C;1000;5;7;1.00,5;100;12", "detrazione: non \u00E8 un numero"},  // loose grouping
        {"A;B;C;1000;5;7;0;\t100;12", "percentuale: non \u00E8 un numero"},
        // Numbers are checked before names.
        {";;;1000;5;7;0;100;x", "mesi: non \u00E8 un numero"},
        {";;;1E500;0;7;0;100;12", "importo fuori scala"},
        {";B;C;1000;5;7;0;100;12", "nome vuoto"},
        {"A;;;1000;5;7;0;100;12", "cognome vuoto"},
        {"A;B;;1000;5;7;0;100;12", "codice fiscale vuoto"},
        {"A;B;C;00,00;0;00,00;00,00;100;12", "importo zero o negativo"},
        {"A;B;C;1000;5;7;1000;150;20", "importo zero o negativo"},
        {"A;B;C;1000;5;7;0;101;12", "percentuale superiore a 100"},
        {"A;B;C;1000;5;7;0;100;13", "mesi superiori a 12"},
        {"A;B;C;1000;5;7;0;101;13", "percentuale superiore a 100; mesi superiori a 12"},
    };
    std::string input = kHeader;
    for (const auto &c : cases) {
        input += c.row + std::string("\n");
    }
    input += "A;B;C;1000;5;7;0;100,5;12,5\n";  // just inside both ranges

    // The separator is given.
    const Outcome o = RunWith({"--decimal", ","}, input);
    EXPECT_EQ(o.status, kSomeRefused);
    const std::vector<std::string> lines = Lines(o.out);
    const std::vector<std::string> messages = Lines(o.err);
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    ASSERT_EQ(messages.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string esito = cases[i].esito;
        // Five empty amounts, then the verdict, quoted when it holds the delimiter.
        const std::string tail =
            ";;;;;;" + (esito.find(';') == std::string::npos ? esito : "\"" + esito + "\"");
        EXPECT_EQ(lines[i + 1], cases[i].row + tail);
        EXPECT_EQ(messages[i],
                  "tributello-batch: elenco.csv:" + std::to_string(i + 2) + ": " + esito);
    }
    EXPECT_EQ(lines.back().substr(lines.back().rfind(';') + 1), "ok");
    EXPECT_EQ(messages.back(),
              "tributello-batch: elenco.csv: 17 righe lette, 1 accettata, 16 rifiutate (la prima "
              "alla riga 2); separatore decimale \",\"");
}

// The fault fixtures: what a user does, and what the tool must do about it.
struct FixtureCase {
    const char *file;  // in tests/batch/faults
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> out;  // pieces the output must hold
    std::vector<std::string> err;  // pieces standard error must hold
    char system = ',';             // the system's decimal separator
};

TEST(Batch, FaultFixtures) {
    const std::string okRow =
        "A;B;C;1000,00;5;7;103,29;100;12;631,71;103,29;315,86;315,86;51,65;ok";
    const FixtureCase cases[] = {
        // Excel on Italian Windows: Windows-1252, CRLF, a person's header, amounts as shown;
        // back in Windows-1252 with CRLF, the names byte for byte.
        {"excel-cp1252.csv",
         {},
         1,
         {"Nome;Cognome;Codice Fiscale;Rendita catastale;Rivalutazione %;Aliquota ICI;Detrazione "
          "annua;Quota %;Mesi possesso;Note;saldo;",
          "NICOL\xD2;D'ARS\xC8;ABCDEF12G34H567I;\x80 1.000,00;5;7;103,29 \x80;100;12;met\xE0, "
          "gi\xE0 pagato;631,71;103,29;315,86;315,86;51,65;ok\r\n",
          ";850,50;5;6,5;103,29;50;6;\x80 da rimborsare;119,29;25,82;59,65;59,65;12,91;ok\r\n",
          ";1.234,56;5;4;100,21;100;12;;418,31;100,21;209,15;209,15;50,1;ok\r\n",
          ";1.23,4;0;6;103,29;50;4;raggruppamento sbagliato;;;;;;rendita: non \xE8 un numero\r\n"},
         {"elenco.csv:5: rendita: non \u00E8 un numero\n",
          "4 righe lette, 3 accettate, 1 rifiutata (la prima alla riga 5)"}},
        {"excel-cp1252.csv",
         {"--report", "--output-encoding", "utf-8"},
         1,
         {" Signor NICOL\u00D2  D'ARS\u00C8\r\n",
          " Aliquota ICI...7   Rendita Catastale \u20AC:..\u20AC 1.000,00\r\n"},
         {}},
        {"blank-before-header.csv", {}, 0, {okRow + "\n"}, {"1 riga letta, 1 accettata"}},
        {"bom-crlf.csv", {}, 0, {"\xEF\xBB\xBFnome;", okRow + "\r\n"}, {}},
        {"quoted-comma-header.csv", {}, 0, {"a,b;nome;", "x;" + okRow + "\n"}, {}},
        // Names with a line break or a control character, which would forge report lines.
        {"name-line-break.csv",
         {"--report"},
         1,
         {" Signor A  B\n"},
         {"elenco.csv:2: nome: contiene un a capo o un carattere di controllo\n",
          "elenco.csv:4: nome: contiene un a capo"}},
        {"names-outside-cp1252.csv", {"--report"}, 0, {" Signor \u0141UKASZ  \u4E2D\u6751\n"}, {}},
        {"names-outside-cp1252.csv",
         {"--report", "--output-encoding", "windows-1252"},
         1,
         {},
         {"elenco.csv:2: nome: un carattere non ha posto in Windows-1252"}},
        {"duplicate-columns.csv",
         {},
         2,
         {},
         {"elenco.csv:1: le colonne 4 (\"Rendita\") e 10 (\"Rendita catastale\") sono entrambe "
          "la colonna rendita"}},
        {"result-column-clash.csv",
         {},
         2,
         {},
         {"elenco.csv:1: la colonna 10 (\"esito\") ha il nome di una colonna che lo strumento "
          "aggiunge"}},
        {"short-row.csv",
         {},
         1,
         {";;riga 2: la riga ha 6 campi, l'intestazione ne ha 9: ne mancano 3\n"},
         {"elenco.csv:2: la riga ha 6 campi, l'intestazione ne ha 9: ne mancano 3\n"}},
        // CR-only line ends, quoted line breaks counted in the line numbers.
        {"cr-only-quoted.csv",
         {},
         1,
         {"\"due\rrighe\";735;0;367,5;367,5;0;ok\r"},
         {"elenco.csv:4: rendita: non", "elenco.csv:5: nome vuoto",
          "elenco.csv:8: mesi superiori"}},
        {"malformed-rows.csv",
         {},
         1,
         {"riga 2: carattere dopo le virgolette", "riga 3: virgolette dentro un campo",
          "riga 4: la riga ha 10 campi, l'intestazione ne ha 9", ";735;0;367,5;367,5;0;ok\n"},
         {"elenco.csv:2:6: carattere dopo le virgolette di chiusura di un campo\n",
          "elenco.csv:3:4: virgolette dentro un campo senza virgolette\n"}},
        {"unterminated-quote.csv",
         {},
         2,
         {";735;0;367,5;367,5;0;ok\n"},
         {"elenco.csv:3: virgolette aperte qui e mai chiuse\n"}},
        {"undefined-cp1252.csv",
         {},
         1,
         {"citt\xE0;735;",
          "riga 3: il byte 0x81 non \xE8 un carattere di Windows-1252 (colonna note)"},
         {"elenco.csv:3:27: il byte 0x81"}},
        {"utf16.csv", {}, 2, {}, {"elenco.csv:1: il file \u00E8 in UTF-16"}},
        {"grouped-numbers-dot.csv",
         {"--decimal", "."},
         1,
         {"\"\u20AC1,000.00\",5,7,103.29 \u20AC,100,12,631.71,103.29,315.86,315.86,51.65,ok\n",
          "\"1,0000.00\",5,7,0,100,12,,,,,,rendita: non"},
         {}},
        // The list's own numbers tell its separator, "." here.
        {"grouped-numbers-dot.csv",
         {},
         1,
         {"\"\u20AC1,000.00\",5,7,103.29 \u20AC,100,12,631.71,103.29,315.86,315.86,51.65,ok\n"},
         {"separatore decimale \".\" (dall'elenco)\n"}},
        {"grouped-numbers-dot.csv",
         {"--decimal", ","},
         2,
         {},
         {"il separatore decimale \",\" \u00E8 anche il "
          "delimitatore dei campi"}},
        // An Italian list on a system whose separator is a full stop.
        {"comma-decimals.csv",
         {"--decimal", "."},
         1,
         {},
         {"in 2 righe un numero non si legge con il separatore decimale \".\", ma con \",\" "
          "s\u00EC: provare --decimal ,\n"}},
        // An Italian list on a system whose separator is a full stop: the list's "1000,00" tells
        // the comma, and "4,750" is 4,75, not 4750.
        {"italian-list-system-dot.csv",
         {},
         0,
         {";4,750;0;100;12;49875;0;24937,5;24937,5;0;ok\n"},
         {"2 righe lette, 2 accettate, 0 rifiutate; separatore decimale \",\" (dall'elenco)\n"},
         '.'},
        // Nothing but "4,750": 4,75 or 4750, not guessed.
        {"ambiguous-decimals.csv",
         {},
         2,
         {},
         {"elenco.csv:1: i numeri dell'elenco non dicono quale sia il separatore decimale "
          "(\"4,750\" alla riga 2 pu\u00F2 essere letto in due modi): indicarlo con --decimal , "
          "o --decimal .\n"},
         '.'},
        {"ambiguous-decimals.csv",
         {"--decimal", ","},
         0,
         {";49875;0;24937,5;24937,5;0;ok\n"},
         {},
         '.'},
        // No spreadsheet writes a leading 0 group; groups are strict.
        {"leading-zero-group.csv",
         {"--decimal", ","},
         1,
         {},
         {"elenco.csv:2: rendita: non", "elenco.csv:3: rendita: non", "elenco.csv:4: rendita: non",
          "elenco.csv:5: rendita: non", "4 righe lette, 0 accettate, 4 rifiutate"}},
        // The it-IT currency forms of ICU and spreadsheets, and Excel's negative currency.
        {"currency-forms.csv",
         {"--decimal", ","},
         0,
         {";100;12;631,71;103,29;315,86;315,86;51,65;ok\n",
          ";100;12;838,29;-103,29;419,14;419,14;-51,65;ok\n"},
         {"4 righe lette, 4 accettate"}},
        // A row refused for bytes that Windows-1252 leaves undefined, carried into UTF-8.
        {"undefined-cp1252-utf8-out.csv",
         {"--output-encoding", "utf-8"},
         1,
         {"NICOL\u00D2;B;C;1000,00;5;7;0;100;12;\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD;;;;;;riga 2: il "
          "byte 0x81"},
         {"elenco.csv:2:33: il byte 0x81"}},
        // A byte-order mark after an empty line, or a second one, is no part of "nome".
        {"bom-after-blank-line.csv", {}, 0, {okRow + "\r\n"}, {"1 riga letta, 1 accettata"}},
        {"bom-doubled.csv",
         {},
         0,
         {"\xEF\xBB\xBFnome;", okRow + "\n"},
         {"1 riga letta, 1 accettata"}},
        {"utf16le-no-mark.csv", {}, 2, {}, {"elenco.csv:1: il file \u00E8 in UTF-16"}},
        // A character with no place in the output's encoding: the column is named.
        {"names-outside-cp1252.csv",
         {"--output-encoding", "windows-1252"},
         1,
         {";;;;;;;;;;;;;;un carattere non ha posto in Windows-1252, la codifica dell'uscita "
          "(colonna "
          "nome)"},
         {"elenco.csv:2: un carattere non ha posto in Windows-1252, la codifica dell'uscita "
          "(colonna nome)\n"}},
        {"stray-quote-header.csv",
         {},
         2,
         {},
         {"elenco.csv:1: virgolette dentro un campo senza virgolette\n"}},
    };
    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = RunWith(
            c.arguments, ReadFile(std::string(TRIBUTELLO_FAULTS_DIR "/") + c.file), c.system);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string &piece : c.out) {
            EXPECT_NE(o.out.find(piece), std::string::npos) << piece << "\nin:\n" << o.out;
        }
        for (const std::string &piece : c.err) {
            EXPECT_NE(o.err.find(piece), std::string::npos) << piece << "\nin:\n" << o.err;
        }
    }
}

// The messages as data: the same line, column and text as the lines on standard error.
TEST(Batch, MessagesAsData) {
    struct Gathered : MessageSink {
        std::vector<ListMessage> messages;
        void Message(const ListMessage &message) override { messages.push_back(message); }
    } gathered;
    const std::string input =
        ReadFile(std::string(TRIBUTELLO_FAULTS_DIR "/") + "malformed-rows.csv") + "A;\"B\n";
    std::FILE *in = FileHolding(input);
    std::FILE *out = TemporaryFile();
    std::FILE *err = TemporaryFile();
    Options options;
    options.separator = ',';
    const int status = batch::Run(options, in, "elenco.csv", out, err, nullptr, &gathered);
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(status, kFailed);
    std::vector<std::string> lines = Lines(ReadBackAndClose(err));
    ASSERT_EQ(gathered.messages.size(), lines.size());  // the run ends before any summary
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(MessageLine("elenco.csv", gathered.messages[i]), lines[i] + "\n");
    }
    EXPECT_EQ(gathered.messages[0].column, 6);
    EXPECT_EQ(gathered.messages[0].text, "carattere dopo le virgolette di chiusura di un campo");
    EXPECT_FALSE(gathered.messages[0].fatal);
    EXPECT_TRUE(gathered.messages.back().fatal);
    EXPECT_EQ(gathered.messages.back().text, "virgolette aperte qui e mai chiuse");
    EXPECT_FALSE(gathered.messages.back().separatorUnknown);

    // A list whose numbers do not tell its separator: the message says so as data, and asks for
    // one as the front end says.
    Gathered asked;
    options.separatorFromSystem = true;
    options.separatorAdvice = "sceglierlo qui sotto";
    in = FileHolding(ReadFile(std::string(TRIBUTELLO_FAULTS_DIR "/") + "ambiguous-decimals.csv"));
    out = TemporaryFile();
    err = TemporaryFile();
    EXPECT_EQ(batch::Run(options, in, "elenco.csv", out, err, nullptr, &asked), kFailed);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    ASSERT_EQ(asked.messages.size(), 1u);
    EXPECT_TRUE(asked.messages[0].separatorUnknown);
    EXPECT_TRUE(asked.messages[0].text.ends_with("in due modi): sceglierlo qui sotto"))
        << asked.messages[0].text;
}

// The decimal separator, case by case: a list's own numbers tell it (the first number under
// exactly one reading, in a numeric column, of a row not refused for its shape, within 2 MiB
// after the header), --decimal stands against them but the first that disagrees is named, and
// where nothing tells it a number that reads both ways is never read.
TEST(Batch, SeparatorCases) {
    const std::string header = kHeader.substr(0, kHeader.size() - 1) + ";note\n";
    const std::string integers = "A;B;C;1000;5;7;0;100;12;x\n";
    std::string past;  // whole numbers past the look-ahead
    while (past.size() <= (2u << 20)) {
        past += integers;
    }
    const long pastLines = static_cast<long>(past.size() / integers.size());
    const std::string after = std::to_string(pastLines + 2);  // the line after them
    // "12.345" reads both ways: 12,345 or 12345.
    const std::string ambiguous = "A;B;C;12.345;5;7;0;100;12;x\n";
    const std::string untold = "(\"12.345\" alla riga 3 pu\u00F2 essere letto in due modi)";
    struct Case {
        std::string rows;  // after the header (with a note column)
        std::vector<std::string> arguments;
        char system;  // the system's decimal separator
        int status;
        std::vector<std::string> out;  // pieces the output must hold
        std::vector<std::string> err;  // pieces standard error must hold, each exactly once
    };
    const Case cases[] = {
        // The list tells: "0,5" and "1.234,56 €" the comma, whatever the system's separator,
        // with the grouping of the list's own separator; "103.29" the full stop.
        {"A;B;C;1000;5;7;0,5;100;12;x\n" + ambiguous,
         {},
         '.',
         0,
         {";9073,58;"},
         {"separatore decimale \",\" (dall'elenco)\n"}},
        {"A;B;C;1.234,56 \u20AC;5;7;0;100;12;x\n", {}, '.', 0, {";907,4;"}, {"(dall'elenco)"}},
        {"A;B;C;1\u202F234,5;5;7;0;100;12;x\n", {}, '.', 0, {";907,36;"}, {"(dall'elenco)"}},
        {"A;B;C;1,234,567;5;7;103.29;100;12;x\n", {}, ',', 0, {}, {"\".\" (dall'elenco)"}},
        // Texts that are no number tell nothing, nor does a number in a row refused for its
        // shape or in a note: "12.345" is then not guessed.
        {"A;B;C;1000;5;7;n.d.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;N.D.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;12, da verificare;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;0;100;0,5\n" + ambiguous, {}, '.', 2, {}, {untold}},  // a field short
        {"A;B;C;1000;5;7;0,5;100;12;" + std::string(1100 << 10, 'x') + "\n" + ambiguous,
         {},
         '.',
         2,
         {},
         {untold}},
        {"A;B;C;1000;5;7;0;100;12;3,5 mq\n", {}, '.', 0, {}, {"\".\" (quello del sistema)\n"}},
        // Past the look-ahead nothing tells: a number that reads both ways refuses its row and
        // asks for the separator, on either system.
        {past + ambiguous + integers,
         {},
         '.',
         1,
         {"A;B;C;12.345;5;7;0;100;12;x;;;;;;rendita: pu\u00F2 essere letto in due modi "
          "(separatore decimale non indicato)\n",
          "A;B;C;1000;5;7;0;100;12;x;735;"},
         {"elenco.csv:" + after +
              ": rendita: \"12.345\" pu\u00F2 essere letto in due modi e "
              "l'elenco non dice quale sia il separatore decimale: "
              "indicarlo con --decimal , o --decimal .\n",
          "separatore decimale \".\" (quello del sistema)\n",
          "elenco.csv: in 1 riga un numero pu\u00F2 essere letto in due modi (la prima alla riga " +
              after + ")"}},
        {past + ambiguous,
         {"-j", "3"},
         ',',
         1,
         {},
         {"elenco.csv:" + after + ": rendita: \"12.345\""}},
        // --decimal stands, "1.000" is 1; the first number that tells otherwise is named, once.
        {"A;B;C;1.000;5;7;0;100;12;x\nA;B;C;1.234,56;5;7;0;100;12;x\n" + past +
             "A;B;C;1000;5;0,5;0;100;12;x\n",
         {"--decimal", ".", "-j", "3"},
         ',',
         1,
         {"A;B;C;1.000;5;7;0;100;12;x;0.73;"},
         {"elenco.csv:3: rendita: \"1.234,56\" \u00E8 scritto con il separatore decimale \",\", "
          "non con quello indicato, \".\"\n",
          " con il separatore decimale \",\", non con quello indicato",
          "separatore decimale \".\" (indicato, ma i numeri dell'elenco dicono \",\" alla riga "
          "3)\n"}},
        {"A;B;C;1.000;5;7;0;100;12;x\n", {"--decimal", "."}, ',', 0, {";0.73;"}, {"\".\"\n"}},
    };
    for (const Case &c : cases) {
        const Outcome o = RunWith(c.arguments, header + c.rows, c.system);
        SCOPED_TRACE(c.rows.substr(0, 80) + "\n" + o.err.substr(0, 600));
        EXPECT_EQ(o.status, c.status);
        for (const std::string &piece : c.out) {
            EXPECT_NE(o.out.find(piece), std::string::npos) << piece;
        }
        for (const std::string &piece : c.err) {
            const std::size_t at = o.err.find(piece);
            EXPECT_NE(at, std::string::npos) << piece;
            EXPECT_EQ(o.err.find(piece, at + 1), std::string::npos) << piece << " again";
        }
    }
}

// Blocks of the pipeline: records that straddle them, over-long records, many jobs.
std::string MixedList(int rows) {
    std::mt19937 random(7);
    std::string text = kHeader.substr(0, kHeader.size() - 1) + ";note\r\n";
    for (int i = 0; i < rows; ++i) {
        const int kind = static_cast<int>(random() % 10);
        const std::string cents = std::to_string(10 + random() % 90);
        std::string row = "A" + std::to_string(i) + ";B;C;" + std::to_string(500 + i % 3000) + "," +
                          cents + ";5;7;103,29;100;12;";
        if (kind == 0) {
            row += "\"una nota\r\nsu due righe; con \"\"virgolette\"\"\"";
        } else if (kind == 1) {
            row = "A;\"B\"x;C;1;5;7;0;100;12;";
        } else if (kind == 2) {
            row = "A;B;C;1.0;5;7;0;100;12;" + std::string(random() % 300, 'x');
        } else {
            row += "nota " + std::to_string(i);
        }
        text += row + (kind == 3 ? "\r" : "\r\n");
    }
    return text;
}

// A pipe's two ends, as descriptors.
bool MakePipe(int (&ends)[2]) {
#ifdef _WIN32
    return _pipe(ends, 1 << 16, _O_BINARY) == 0;
#else
    return pipe(ends) == 0;
#endif
}

// The output a pipe whose reader went away, the input a pipe that stays open: the run ends at
// the write error, its reader woken from the read that waits for more, with every job.
TEST(Batch, AWriteErrorEndsTheRunWhileTheInputStaysOpen) {
#ifndef _WIN32
    const auto previous = std::signal(SIGPIPE, SIG_IGN);  // EPIPE instead
#endif
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        int input[2], output[2];
        ASSERT_TRUE(MakePipe(input));
        ASSERT_TRUE(MakePipe(output));
        close(output[0]);
        const std::string rows = kHeader + "A;B;C;1000,50;5;7;103,29;100;12\n";
        ASSERT_EQ(write(input[1], rows.data(), static_cast<unsigned>(rows.size())),
                  static_cast<int>(rows.size()));
        std::FILE *in = fdopen(input[0], "rb");
        std::FILE *out = fdopen(output[1], "wb");
        std::FILE *err = TemporaryFile();
        Options options;
        options.separator = ',';
        options.jobs = jobs;
        auto run =
            std::async(std::launch::async, [&] { return batch::Run(options, in, "-", out, err); });
        const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        close(input[1]);  // lets a run that did not end see the end of its input
        EXPECT_TRUE(ended) << "still reading 10 s after the write error";
        EXPECT_EQ(run.get(), kFailed);
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
    }
#ifndef _WIN32
    std::signal(SIGPIPE, previous);
#endif
}

TEST(Batch, ManyJobsWriteWhatOneJobWrites) {
    const std::string list = MixedList(40000);  // about 2.5 MB: ten blocks
    const Outcome one = RunWith({"-j", "1"}, list);
    ASSERT_EQ(one.status, kSomeRefused);
    EXPECT_NE(one.err.find("40000 righe lette"), std::string::npos) << one.err;
    for (const char *jobs : {"2", "5"}) {
        for (const char *mode : {"--quiet", "--report"}) {
            const Outcome many = RunWith({"-j", jobs, mode}, list);
            const Outcome single = RunWith({"-j", "1", mode}, list);
            EXPECT_EQ(many.status, single.status);
            EXPECT_TRUE(many.out == single.out) << jobs << " jobs, " << mode;
            EXPECT_TRUE(many.err == single.err) << jobs << " jobs, " << mode;
        }
    }
}

TEST(Batch, OverlongRecordsAreRefusedByThemselves) {
    const std::string good = "A;B;C;1000;5;7;0;100;12\n";
    const std::string delimiters(3 << 20, ';');  // three MiB of empty fields
    const Outcome o = RunWith({}, kHeader + good + delimiters + "\n" + good);
    EXPECT_EQ(o.status, kSomeRefused);
    EXPECT_NE(o.err.find("elenco.csv:3: la riga supera 1 MiB\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("3 righe lette, 2 accettate, 1 rifiutata"), std::string::npos);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], ";;;;;;;;;;;;;;riga 3: la riga supera 1 MiB");
    EXPECT_EQ(lines[3], lines[1]);

    // A quote that does not close within the limit is a broken quote: the run ends there.
    const Outcome quote =
        RunWith({}, kHeader + good + "A;\"B\n" + std::string(2 << 20, 'x') + "\"\n" + good);
    EXPECT_EQ(quote.status, kFailed);
    EXPECT_NE(quote.err.find("elenco.csv:3: virgolette aperte qui e non chiuse entro 1 MiB"),
              std::string::npos)
        << quote.err;
}

// Where a record lies in the input (within the first blocks, or after megabytes) changes
// nothing of what the tool says about it.
TEST(Batch, TheSameOutcomeWhereverARecordLies) {
    const std::string row = "A;B;C;1000,00;5;7;103,29;100;12\n";
    std::string rows;
    for (int i = 0; i < 60000; ++i) {
        rows += row;  // 2 MB
    }
    // A header with a stray quote, before a few bytes and before 2 MB.
    const std::string header = ReadFile(TRIBUTELLO_FAULTS_DIR "/stray-quote-header.csv");
    const Outcome small = RunWith({}, header);
    const Outcome large = RunWith({}, header + rows);
    EXPECT_EQ(small.status, kFailed);
    EXPECT_EQ(large.status, kFailed);
    EXPECT_EQ(large.err, small.err);

    // A record of 1.1 MB after no row, and after 30,000 rows (about 1 MB, where the reading
    // ahead for the encoding ends): refused by itself, its fields left out, alike.
    const std::string overlong = "A;B;C;1000,00;5;7;103,29;100;" + std::string(1100000, '1') + "\n";
    for (const int before : {0, 30000}) {
        SCOPED_TRACE(before);
        const Outcome o =
            RunWith({}, kHeader + rows.substr(0, before * row.size()) + overlong + row);
        EXPECT_EQ(o.status, kSomeRefused);
        const std::string line = std::to_string(before + 2);
        EXPECT_NE(o.err.find("elenco.csv:" + line + ": la riga supera 1 MiB\n"), std::string::npos)
            << o.err;
        const std::vector<std::string> lines = Lines(o.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(before + 3));
        EXPECT_TRUE(lines[before + 1] == ";;;;;;;;;;;;;;riga " + line + ": la riga supera 1 MiB")
            << lines[before + 1].substr(0, 80);
    }
}

// The first byte outside ASCII within 2 MiB after the header tells the encoding, wherever it lies:
// in what is read with the header, in a later block (the rows before it already streaming), in
// the last row, or past the window (then it is UTF-8's). The rows before it, a refused one among
// them (its reason "non è un numero" is written in the list's encoding), come out as with
// --encoding.
TEST(Batch, TheEncodingIsToldWhereverItsFirstByteLies) {
    const std::string refused = "A;B;C;x;5;7;0;100;12\n";
    const std::string row = "A;B;C;1000,00;5;7;103,29;100;12\n";
    struct Case {
        std::size_t at;  // bytes after the header before the telling row
        bool last;       // that row ends the list, without a line end
    };
    const Case cases[] = {
        {100, false},           {1 << 20, false},         {(2 << 20) - 40, false},
        {(2 << 20) - 40, true}, {(2 << 20) + 100, false},
    };
    for (const bool cp1252 : {true, false}) {
        const std::string name = cp1252 ? "NICOL\xD2" : "NICOL\xC3\x92";
        for (const Case &c : cases) {
            std::string list = kHeader + refused;
            while (list.size() - kHeader.size() + row.size() <= c.at) {
                list += row;
            }
            list += name + ";B;C;1000,00;5;7;103,29;100;12" + (c.last ? "" : "\n" + refused + row);
            const bool told = cp1252 && c.at < (2u << 20);
            const char *encoding = told ? "windows-1252" : "utf-8";
            for (const char *jobs : {"1", "4"}) {
                SCOPED_TRACE(std::string(cp1252 ? "Windows-1252" : "UTF-8") + " at " +
                             std::to_string(c.at) + (c.last ? " (last)" : "") + ", " + jobs +
                             " jobs");
                const Outcome o = RunWith({"-j", jobs}, list);
                const Outcome expected = RunWith({"-j", jobs, "--encoding", encoding}, list);
                EXPECT_EQ(o.status, expected.status);
                EXPECT_TRUE(o.out == expected.out);
                EXPECT_EQ(o.err, expected.err);
                const std::string reason = told ? "non \xE8 un numero" : "non \xC3\xA8 un numero";
                EXPECT_EQ(o.out.find(reason), o.out.find("rendita: ") + 9);
            }
        }
    }
    // The reports' euro sign, likewise, at 300 KB.
    std::string list = kHeader + refused;
    while (list.size() < 300000) {
        list += row;
    }
    list += "NICOL\xD2;B;C;1000,00;5;7;103,29;100;12\n";
    const Outcome o = RunWith({"-j", "4", "--report"}, list);
    const Outcome expected = RunWith({"-j", "4", "--report", "--encoding", "cp1252"}, list);
    EXPECT_TRUE(o.out == expected.out);
    EXPECT_EQ(o.err, expected.err);
    EXPECT_NE(o.out.find("Rendita Catastale \x80"), std::string::npos);
}

// The watch tells the same from the bytes in whatever pieces they come; a character cut short by
// the end of the input, or begun at the window's last byte, is taken as it is.
TEST(Encoding, ToldAlikeFromAnyPieces) {
    struct Case {
        std::string bytes;
        std::optional<Encoding> told;  // before the end of the input
        Encoding atEnd;
    };
    const std::string window(kEncodingWindow - 1, 'a');
    const Case cases[] = {
        {"abc\xC3\xA8;x\n", Encoding::kUtf8, Encoding::kUtf8},
        {"abc\xE8;x\n", Encoding::kCp1252, Encoding::kCp1252},
        {"\xE2\x82\xAC\n", Encoding::kUtf8, Encoding::kUtf8},
        {"\xE2\x82\n", Encoding::kCp1252, Encoding::kCp1252},  // broken by its line end
        {"abc\xE2\x82", std::nullopt, Encoding::kCp1252},      // cut short by the end
        {"abc", std::nullopt, Encoding::kUtf8},
        {window + "\xC3\xA8", Encoding::kUtf8, Encoding::kUtf8},  // its last byte
        {window + "a\xE8", Encoding::kUtf8, Encoding::kUtf8},     // past it
    };
    for (const Case &c : cases) {
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, c.bytes.size() - 2,
                                      c.bytes.size() - 1, c.bytes.size()}) {
            SCOPED_TRACE(c.bytes.substr(c.bytes.size() > 20 ? c.bytes.size() - 5 : 0) + " cut at " +
                         std::to_string(cut));
            EncodingWatch watch;
            watch.Look(c.bytes.substr(0, cut), 0);
            watch.Look(c.bytes.substr(0, cut / 2), 0);  // seen already: passed over
            watch.Look(c.bytes.substr(cut), cut);
            EXPECT_EQ(watch.Told(), c.told);
            watch.End();
            EXPECT_EQ(watch.Told(), c.told.value_or(c.atEnd));
        }
    }
}

TEST(Batch, HeaderErrors) {
    EXPECT_EQ(RunWith({}, "").err,
              "tributello-batch: elenco.csv:1: il file \u00E8 vuoto: manca "
              "l'intestazione\n");
    const Outcome missing = RunWith({}, "Nome;Cognome;Rendita;Quota\nA;B;1;2\n");
    EXPECT_EQ(missing.status, kFailed);
    EXPECT_EQ(
        missing.err,
        "tributello-batch: elenco.csv:1: mancano le colonne aliquota (cercata come: "
        "aliquota, aliquota ici, aliquota per mille); detrazione (cercata come: detrazione, "
        "detrazione annua, detrazione totale, detrazione ici); mesi (cercata come: mesi, mesi "
        "possesso, mesi di possesso); rivalutazione (cercata come: rivalutazione, "
        "rivalutazione %, rivalutazione percentuale); l'intestazione letta \u00E8: "
        "Nome;Cognome;Rendita;Quota\n");
    std::string wide = kHeader.substr(0, kHeader.size() - 1);
    for (int i = 0; i < 4097 - 9; ++i) {
        wide += ";x";
    }
    const Outcome columns = RunWith({}, wide + "\nA;B;C;1000;5;7;0;100;12\n");
    EXPECT_EQ(columns.status, kFailed);
    EXPECT_EQ(columns.err,
              "tributello-batch: elenco.csv:1: l'intestazione ha pi\u00F9 di 4096 colonne\n");
    const Outcome zero = RunWith({}, std::string(2 << 20, '\0'));
    EXPECT_EQ(zero.status, kFailed);
    EXPECT_NE(zero.err.find("l'intestazione supera 1 MiB"), std::string::npos) << zero.err;
}

TEST(Columns, FoundAsAPersonNamesThem) {
    const std::vector<std::pair<std::string, Column>> names = {
        {"Codice Fiscale", kCodiceFiscale},
        {"CF", kCodiceFiscale},
        {"cod.fiscale", kCodiceFiscale},
        {"Rendita catastale", kRendita},
        {"RENDITA_CATASTALE", kRendita},
        {"Mesi possesso", kMesi},
        {"mesi di possesso", kMesi},
        {"Quota %", kPercentuale},
        {"%", kPercentuale},
        {"Percentuale possesso", kPercentuale},
        {"Aliquota ICI", kAliquota},
        {"Detrazione annua", kDetrazione},
        {"Rivalutazione %", kRivalutazione},
        {"Rivalutazióne", kRivalutazione},
        {"Rendita\u00A0catastale", kRendita},
        {" Nome ", kNome},
        {"cognome-proprietario", kCognome},
    };
    for (const auto &[name, column] : names) {
        std::vector<std::string> header = {"rendita",     "aliquota", "detrazione",
                                           "percentuale", "mesi",     "rivalutazione"};
        if (column < kNumericColumns) {
            header.erase(header.begin() + column);
        }
        header.push_back(name);
        std::string error;
        const auto index = FindColumns(header, ';', error);
        ASSERT_TRUE(index) << name << ": " << error;
        EXPECT_EQ(header[(*index)[column]], name);
    }
}

TEST(Output, AmountsAsTheReportWritesThem) {
    // Whole cents below 10^13 from integer arithmetic, the report's rule above: the same text.
    std::mt19937_64 random(2006);
    std::vector<double> values = {
        0.0,  -0.0, 0.01,   -0.01, 0.05,    0.1, 1, 100, 50.1, 631.71, 9999999999999.99,
        1e13, 1e15, 1.5e20, 7e299, -3.5e299};
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<double>(random() % 16));
        values.push_back((static_cast<double>(random() % 2000001) - 1000000) / 1000000 * magnitude);
        values.push_back(static_cast<double>(static_cast<long long>(random() % 100000000000000)) /
                         100);
    }
    for (const double value : values) {
        const double rounded = RoundDecimals(value, 2);
        for (const char separator : {',', '.'}) {
            char text[kMostAmountBytes];
            const std::size_t n = WriteAmount(text, rounded, std::string_view(&separator, 1));
            ASSERT_EQ(std::string(text, n), AmountText(rounded, separator)) << value;
        }
    }
}

// The amounts written from the double's bits against RoundDecimals then WriteAmount: half cents
// of either sign (RoundDecimals rounds them up: -0,125 is -0,12), 0,005 steps around every power
// of ten, the largest cents of the fast path and beyond it, and random values.
TEST(Output, RoundedAmountsAsRoundingThenWriting) {
    std::vector<double> values = {0.0,   -0.0,   0.125, -0.125, 0.005,  -0.005,  1.005, -1.005,
                                  0.015, -0.015, 2.675, -2.675, 5e-324, -5e-324, 1e-300};
    for (double power = 1; power <= 1e13; power *= 10) {
        for (int step = -4; step <= 4; ++step) {
            for (const double sign : {1.0, -1.0}) {
                values.push_back(sign * (power + step * 0.005));
                values.push_back(sign * std::nextafter(power + step * 0.005, 0.0));
                values.push_back(sign * std::nextafter(power + step * 0.005, 1e300));
            }
        }
    }
    for (const double edge : {9e12, 9e12 - 0.005, 8999999999999.995, 8999999999999.99}) {
        for (const double sign : {1.0, -1.0}) {
            values.push_back(sign * edge);
            values.push_back(sign * std::nextafter(edge, 0.0));
            values.push_back(sign * std::nextafter(edge, 1e300));
        }
    }
    std::mt19937_64 random(2011);
    for (int i = 0; i < 200000; ++i) {
        const long long cents =
            static_cast<long long>(random() % 1000000000000000ULL) - 500000000000000LL;
        values.push_back(static_cast<double>(cents) / 100 +
                         0.005 * static_cast<double>(random() % 3));
        values.push_back(static_cast<double>(cents) / 1000);
    }
    for (const double value : values) {
        for (const std::string_view separator : {",", "\xC2\xB7"}) {
            char fast[kMostAmountBytes], slow[kMostAmountBytes];
            const std::size_t n = WriteRoundedAmount(fast, value, separator);
            const std::size_t m = WriteAmount(slow, RoundDecimals(value, 2), separator);
            ASSERT_EQ(std::string(fast, n), std::string(slow, m)) << value;
        }
    }
}

// A name, surname or tax code with a control character anywhere, in any column's place, at the
// end of the record too, quoted or not, before LF or CRLF: refused; in another column carried.
TEST(Rows, ControlCharactersInEveryColumn) {
    const std::vector<std::string> columns = {
        "nome",     "cognome",    "codice_fiscale", "rendita", "rivalutazione",
        "aliquota", "detrazione", "percentuale",    "mesi",    "note"};
    const std::vector<std::string> values = {
        "ALFA", "BETA", "ABCDEF12G34H567I", "1000,00", "5", "7", "103,29",
        "100",  "12",   "una nota lunga"};
    const char *const names[] = {"nome", "cognome", "codice fiscale"};
    for (std::size_t last = 0; last < columns.size(); ++last) {
        // The column `last` moved to the end of the header.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i != last) {
                order.push_back(i);
            }
        }
        order.push_back(last);
        for (const std::string lineEnd : {"\n", "\r\n"}) {
            std::string header;
            for (const std::size_t i : order) {
                header += (header.empty() ? "" : ";") + columns[i];
            }
            std::string list = header + lineEnd;
            std::vector<std::size_t> rowColumn;
            for (const std::size_t column : order) {
                for (const char control : {'\x01', '\t', '\x1F', '\x7F'}) {
                    for (const int where : {0, 1, 2}) {  // start, middle, end of the field
                        for (const bool quoted : {false, true}) {
                            std::string row;
                            for (const std::size_t i : order) {
                                std::string value = values[i];
                                if (i == column) {
                                    value.insert(where == 0   ? 0
                                                 : where == 1 ? value.size() / 2
                                                              : value.size(),
                                                 1, control);
                                    value = quoted ? "\"" + value + "\"" : value;
                                }
                                row += (row.empty() ? "" : ";") + value;
                            }
                            list += row + lineEnd;
                            rowColumn.push_back(column);
                        }
                    }
                }
            }
            const Outcome o = RunWith({"--decimal", ","}, list);
            const std::vector<std::string> lines = Lines(o.out);
            ASSERT_EQ(lines.size(), rowColumn.size() + 1);
            for (std::size_t r = 0; r < rowColumn.size(); ++r) {
                SCOPED_TRACE(lines[r + 1]);
                const std::size_t column = rowColumn[r];
                const std::string expected =
                    column < 3 ? std::string(names[column]) +
                                     ": contiene un a capo o un carattere di controllo"
                    : column == 9 ? ";ok"
                                  : ": non \u00E8 un numero";
                EXPECT_NE(lines[r + 1].find(expected), std::string::npos);
            }
        }
    }
}

TEST(Output, ReportsAsTheWindowComposesThem) {
    const ReportFields fields{"NICOL\xD2", "D'ARS\xC8", "ABCDEF12G34H567I", "6,5", "\x80 850,50"};
    IciInput input;
    input.rendita = 850.5;
    input.aliquota = 6.5;
    input.detrazione = 103.29;
    input.percentuale = 50;
    input.mesi = 6;
    input.rivalutazione = 5;
    const IciAmounts amounts = ComputeAmounts(input);
    const PaymentReport report = BuildPaymentReport(fields, amounts, {2010, 3, 1}, ',');
    for (const Encoding encoding : {Encoding::kCp1252, Encoding::kUtf8}) {
        std::string expected;
        for (const std::string &line : report) {
            expected += encoding == Encoding::kUtf8 ? Cp1252ToUtf8(line) : line;
            expected += "\r\n";
        }
        expected += "\r\n";
        std::string texts[5];
        const std::string_view raw[5] = {fields.nome, fields.cognome, fields.codiceFiscale,
                                         fields.aliquota, fields.rendita};
        std::string_view shown[5];
        for (int i = 0; i < 5; ++i) {
            AppendConverted(texts[i], raw[i], Encoding::kCp1252, encoding);
            shown[i] = texts[i];
        }
        ByteBuffer out;
        ReportTemplate(Date{2010, 3, 1}, ',', encoding, "\r\n").Compose(out, shown, amounts);
        EXPECT_EQ(std::string(out.View()), expected);
    }
}

TEST(Csv, RecordsAcrossLineEnds) {
    struct Case {
        const char *bytes;
        std::vector<std::string> fields;
        int lineEnds;
        RecordProblem problem;
    };
    const Case cases[] = {
        {"a;b\n", {"a", "b"}, 1, RecordProblem::kNone},
        {"a;b\r\nc", {"a", "b"}, 1, RecordProblem::kNone},
        {"a;b\rc", {"a", "b"}, 1, RecordProblem::kNone},
        {"\"a\r\rb\";\"c\"\"d\"\r", {"a\r\rb", "c\"d"}, 3, RecordProblem::kNone},
        {"\"a\"b;c\n", {"ab", "c"}, 1, RecordProblem::kTextAfterQuote},
        {"a\"b;c\n", {"a\"b", "c"}, 1, RecordProblem::kQuoteInside},
        {"a;\"b\nc", {"a", "b\nc"}, 1, RecordProblem::kUnterminated},
        {";;\n", {"", "", ""}, 1, RecordProblem::kNone},
    };
    for (const Case &c : cases) {
        ScannedRecord record;
        ASSERT_TRUE(ScanRecord(c.bytes, ';', true, record)) << c.bytes;
        EXPECT_EQ(std::vector<std::string>(record.fields.begin(), record.fields.end()), c.fields)
            << c.bytes;
        EXPECT_EQ(record.lineEnds, c.lineEnds) << c.bytes;
        EXPECT_EQ(record.problem, c.problem) << c.bytes;
    }
    // Incomplete until the input says it ends: a CR may be followed by an LF, a quote by a quote.
    ScannedRecord record;
    for (const char *partial : {"a;b", "a;b\r", "a;\"b\"", "a;\"b\n"}) {
        EXPECT_FALSE(ScanRecord(partial, ';', false, record)) << partial;
    }
    const ChunkScan lines = ScanChunk("a\nb\r\nc\rd", ';', QuoteState::kFieldStart);
    EXPECT_EQ(lines.lastEnd, 7u);
    EXPECT_EQ(lines.lineEndsToLast, 3);
    const ChunkScan quoted = ScanChunk("a\n\"b\nc", ';', QuoteState::kFieldStart);
    EXPECT_EQ(quoted.lastEnd, 2u);
    EXPECT_EQ(quoted.lineEndsToLast, 1);
    EXPECT_EQ(DetectDelimiter("\"a,b\";c,d"), ';');
    EXPECT_EQ(DetectDelimiter("\"a;b\"\tc;d"), '\t');
}

TEST(Arguments, UsageErrorsAreOneLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--date", "2006-02-30"}, "--date: data non valida"},
        {{"--date"}, "manca il valore di --date"},
        {{"--decimal", "5"}, "\"5\" non pu\u00F2 essere il separatore decimale"},
        {{"--separator", "e"}, "\"e\" non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "-"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", " "}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\n"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\""}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", ",,"}, "non pu\u00F2 essere il separatore decimale"},
        {{"-d", "\u20AC"}, "--delimiter"},
        {{"-d", ";", "--decimal", ";"}, "sono entrambi \";\""},
        {{"-d", "x"}, "non pu\u00F2 essere il delimitatore"},
        {{"--encoding", "latin9"}, "--encoding: \"latin9\" non \u00E8 una codifica nota"},
        {{"--output-encoding", "utf-16"}, "--output-encoding"},
        {{"-j", "0"}, "--jobs: \"0\""},
        {{"--jobs=x"}, "--jobs: \"x\""},
        {{"--frobnicate"}, "opzione sconosciuta: --frobnicate"},
        {{"a.csv", "b.csv"}, "un solo FILE per volta"},
        // A repeated option is named, whatever spelling each time.
        {{"--date", "2006-01-01", "--date", "2007-01-01"},
         "l'opzione --date \u00E8 data pi\u00F9 volte (\"2006-01-01\" e \"2007-01-01\")"},
        {{"-o", "a.csv", "--output=b.csv"}, "l'opzione --output \u00E8 data pi\u00F9 volte"},
        {{"--separator", ",", "--decimal", ","}, "l'opzione --decimal \u00E8 data pi\u00F9 volte"},
        {{"-j4", "-j", "4"}, "l'opzione --jobs \u00E8 data pi\u00F9 volte"},
        {{"--pdf", "a.pdf", "--pdf", "b.pdf"}, "l'opzione --pdf \u00E8 data pi\u00F9 volte"},
        {{"--date", "2006-01-01", "--date"}, "manca il valore di --date"},
        // Every character a number may carry besides its digits, and no-break spaces: in UTF-8,
        // and as the Windows-1252 byte, which is no UTF-8.
        {{"--decimal", "\u20AC"}, "\"\u20AC\" non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\xA0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u00A0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u202F"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\x80"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "+"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "E"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\t"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\x7F"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u0081"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", ""}, "non pu\u00F2 essere il separatore decimale"},
        // At most 256 jobs, however large the number.
        {{"-j", "257"}, "--jobs: \"257\" non va: serve un numero da 1 a 256"},
        {{"-j", "99999999999999999999"}, "serve un numero da 1 a 256"},
        {{"-j", "-1"}, "serve un numero da 1 a 256"},
    };
    for (const auto &[arguments, message] : bad) {
        std::FILE *err = TemporaryFile();
        EXPECT_FALSE(ParseArguments(arguments, ',', {2026, 1, 1}, 4, err).has_value());
        const std::string text = ReadBackAndClose(err);
        EXPECT_NE(text.find(message), std::string::npos) << text;
        EXPECT_EQ(text.rfind("tributello-batch: ", 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
        EXPECT_NE(text.find("--help"), std::string::npos) << text;
    }
}

TEST(Arguments, TheConventionsOfCommandLineTools) {
    auto parse = [](const std::vector<std::string> &arguments) {
        const auto options = ParseArguments(arguments, ',', {2026, 12, 22}, 4, stderr);
        EXPECT_TRUE(options.has_value());
        return options.value_or(Options{});
    };
    Options o = parse({});
    EXPECT_EQ(o.separator, ',');
    EXPECT_TRUE(o.separatorFromSystem);
    EXPECT_EQ(o.date.year, 2026);
    EXPECT_EQ(o.file, "-");
    EXPECT_EQ(o.jobs, 4u);
    EXPECT_FALSE(o.delimiter.has_value());
    o = parse({"--separator", ".", "--date=2024-02-29", "--report", "-j2", "-d", "tab",
               "--encoding", "Windows-1252", "--output-encoding=utf-8-bom", "-o", "out.csv", "-q",
               "x.csv"});
    EXPECT_EQ(o.separator, '.');
    EXPECT_FALSE(o.separatorFromSystem);
    EXPECT_EQ(o.date.year, 2024);
    EXPECT_TRUE(o.report);
    EXPECT_EQ(o.jobs, 2u);
    EXPECT_EQ(o.delimiter, '\t');
    EXPECT_EQ(o.encoding, Encoding::kCp1252);
    ASSERT_TRUE(o.outputEncoding.has_value());
    EXPECT_TRUE(o.outputEncoding->byteOrderMark);
    EXPECT_EQ(o.output, "out.csv");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.file, "x.csv");
    EXPECT_EQ(parse({"--decimal=\u00B7"}).separator, '\xB7');
    EXPECT_EQ(parse({"--", "-strano.csv"}).file, "-strano.csv");
    EXPECT_EQ(parse({"-"}).file, "-");
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_EQ(parse({"-j", "256"}).jobs, 256u);
    EXPECT_EQ(parse({"-o", "-"}).output, "");
    EXPECT_EQ(parse({"-q", "-q", "--report", "--report"}).quiet, true);
    // More cores than jobs allowed: as many jobs as allowed.
    const auto many = ParseArguments({}, ',', {2026, 12, 22}, 1000, stderr);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->jobs, 256u);
}

}  // namespace
}  // namespace tributello::batch
