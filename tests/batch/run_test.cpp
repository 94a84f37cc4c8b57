// SPDX-License-Identifier: EUPL-1.2
// Whole runs of the tool in the process: the sample, refused rows, the fault fixtures, the
// messages as data and the header's errors.
#include "batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch_support.h"
#include "input.h"

namespace tributello::batch {
namespace {
TEST(Batch, SampleFileGivesTheWindowsAmounts) {
    const Outcome o = RunWith({}, Slurp(TRIBUTELLO_SAMPLE_CSV));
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
        const Outcome o =
            RunWith(c.arguments, Slurp(std::string(TRIBUTELLO_FAULTS_DIR "/") + c.file), c.system);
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
        Slurp(std::string(TRIBUTELLO_FAULTS_DIR "/") + "malformed-rows.csv") + "A;\"B\n";
    MemoryInput in(input);
    std::FILE *out = TemporaryFile();
    std::FILE *err = TemporaryFile();
    Options options;
    options.separator = ',';
    const int status = batch::Run(options, in, "elenco.csv", out, err, nullptr, &gathered);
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

    // A list whose numbers do not tell its separator: the message says so as data, and the
    // tool's line asks for one on its command line; another front end asks in its own words.
    Gathered asked;
    options.separatorFromSystem = true;
    const std::string ambiguous =
        Slurp(std::string(TRIBUTELLO_FAULTS_DIR "/") + "ambiguous-decimals.csv");
    MemoryInput second(ambiguous);
    out = TemporaryFile();
    err = TemporaryFile();
    EXPECT_EQ(batch::Run(options, second, "elenco.csv", out, err, nullptr, &asked), kFailed);
    std::fclose(out);
    const std::string written = ReadBackAndClose(err);
    ASSERT_EQ(asked.messages.size(), 1u);
    EXPECT_TRUE(asked.messages[0].separatorUnknown);
    EXPECT_TRUE(asked.messages[0].text.ends_with("in due modi)")) << asked.messages[0].text;
    EXPECT_EQ(written, MessageLine("elenco.csv", asked.messages[0]));
    EXPECT_TRUE(written.ends_with("in due modi): indicarlo con --decimal , o --decimal .\n"))
        << written;
    EXPECT_TRUE(MessageLine("elenco.csv", asked.messages[0], "sceglierlo qui sotto")
                    .ends_with("in due modi): sceglierlo qui sotto\n"));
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

}  // namespace
}  // namespace tributello::batch
