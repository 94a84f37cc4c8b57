// SPDX-License-Identifier: EUPL-1.2
#include "batch.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the tool on an input held in memory.
Outcome RunOn(const std::string &input, bool report = false, char separator = ',') {
    Options options;
    options.separator = separator;
    options.date = {2006, 5, 10};
    options.report = report;
    std::FILE *in = FileHolding(input);
    std::FILE *out = TemporaryFile();
    std::FILE *err = TemporaryFile();
    const int status = Run(options, in, "elenco.csv", out, err);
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

std::string ReadFile(const char *path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string kHeader =
    "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;"
    "detrazione;percentuale;mesi\n";
const std::string kResultHeader =
    "saldo;detrazione_spettante;acconto;saldo_rata;detrazione_rata;esito";

TEST(Batch, SampleFileGivesTheWindowsAmounts) {
    const Outcome o = RunOn(ReadFile(TRIBUTELLO_SAMPLE_CSV));
    EXPECT_EQ(o.status, kAllAccepted);
    EXPECT_EQ(o.err, "");
    const std::vector<std::string> expected = {
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;"
        "mesi;note;" +
            kResultHeader,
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
        {"A;B;C;1000;5;7;1.000;100;12", "detrazione: non \u00E8 un numero"},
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

    const Outcome o = RunOn(input);
    EXPECT_EQ(o.status, kSomeRefused);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string esito = cases[i].esito;
        // Five empty amounts, then the verdict, quoted when it holds the delimiter.
        const std::string tail =
            ";;;;;;" + (esito.find(';') == std::string::npos ? esito : "\"" + esito + "\"");
        EXPECT_EQ(lines[i + 1], cases[i].row + tail);
    }
    EXPECT_EQ(lines.back().substr(lines.back().rfind(';') + 1), "ok");
}

TEST(Batch, HeaderColumnsAnyOrderAnyCaseNamesOptional) {
    // Comma-delimited, a byte-order mark, no name columns, an extra column carried through.
    const std::string input =
        "\xEF\xBB\xBFMESI,Percentuale,extra,Detrazione,aliquota,rivalutazione,RENDITA\r\n"
        "12,100,\"a,\"\"b\"\"\",103.29,7,5,1000.00\r\n";
    const Outcome o = RunOn(input, false, '.');
    EXPECT_EQ(o.status, kSomeRefused);
    EXPECT_EQ(Lines(o.out).at(0),
              "MESI,Percentuale,extra,Detrazione,aliquota,rivalutazione,RENDITA,saldo,"
              "detrazione_spettante,acconto,saldo_rata,detrazione_rata,esito");
    EXPECT_EQ(Lines(o.out).at(1), "12,100,\"a,\"\"b\"\"\",103.29,7,5,1000.00,,,,,,nome vuoto");
}

TEST(Batch, AmountsAreQuotedWhenTheSeparatorIsTheDelimiter) {
    const Outcome o = RunOn(
        "nome\tcognome\tcodice_fiscale\trendita\trivalutazione\taliquota\t"
        "detrazione\tpercentuale\tmesi\n"
        "A\tB\tC\t1000,00\t5\t7\t103,29\t100\t12\n",
        false, ',');
    EXPECT_EQ(Lines(o.out).at(1),
              "A\tB\tC\t1000,00\t5\t7\t103,29\t100\t12\t631,71\t103,29\t"
              "315,86\t315,86\t51,65\tok");
    const Outcome comma = RunOn(
        "nome,cognome,codice_fiscale,rendita,rivalutazione,aliquota,detrazione,percentuale,mesi\n"
        "A,B,C,\"1000,00\",5,7,\"103,29\",100,12\n");
    EXPECT_EQ(Lines(comma.out).at(1),
              "A,B,C,\"1000,00\",5,7,\"103,29\",100,12,\"631,71\",\"103,29\",\"315,86\","
              "\"315,86\",\"51,65\",ok");
}

TEST(Batch, ShortRowsReadMissingFieldsAsEmpty) {
    const Outcome o = RunOn(kHeader + "A;B;C;1000;5;7\n");
    EXPECT_EQ(Lines(o.out).at(1), "A;B;C;1000;5;7;;;;;;;;;detrazione: non \u00E8 un numero");
}

TEST(Batch, NamesAndFieldsReachTheReportAsTyped) {
    const Outcome o = RunOn(kHeader +
                                "\"Nicol\u00F2\";\"D'Ars\u00E8\";X1;1000,00;5;7;103,29;100;12\n"
                                ";B;C;1;1;1;0;100;12\n"
                                "A;B;C;1000;5;7;0;100;13\n",
                            true);
    EXPECT_EQ(o.status, kSomeRefused);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "--  Tributello   per l'anno  2006  --");
    EXPECT_EQ(lines[1], " Signor Nicol\u00F2  D'Ars\u00E8");
    EXPECT_EQ(lines[3], " Aliquota ICI...7   Rendita Catastale \u20AC:..1000,00");
    EXPECT_EQ(lines[9], " ICI saldo     \u20AC:...631,71");
    EXPECT_EQ(lines[22], " Detrazione \u20AC:...51,65");
    EXPECT_EQ(lines[23], "");
    EXPECT_EQ(o.err,
              "tributello-batch: elenco.csv, riga 3: nome vuoto\n"
              "tributello-batch: elenco.csv, riga 4: mesi superiori a 12\n");
}

TEST(Batch, MissingNumericColumnIsAnErrorOfTheWholeFile) {
    const Outcome o = RunOn(
        "nome;cognome;codice_fiscale;rendita;aliquota;detrazione;mesi\n"
        "A;B;C;1000;7;0;12\n");
    EXPECT_EQ(o.status, kFailed);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "tributello-batch: elenco.csv, riga 1: l'intestazione non ha le colonne: "
              "percentuale, rivalutazione\n");
    EXPECT_EQ(RunOn("").status, kFailed);
}

struct BrokenCase {
    const char *name;
    std::string body;  // after the header and one good row (line 2)
    const char *message;
};

TEST(Batch, BrokenLinesStopTheRunAfterTheGoodRows) {
    const std::string good = "A;B;C;1000;5;7;0;100;12\n";
    const BrokenCase cases[] = {
        {"unterminated quote", "A;\"B;C;1000;5;7;0;100;12\nA;B\n", "riga 3: virgolette non chiuse"},
        {"invalid UTF-8", "A\xE8;B;C;1000;5;7;0;100;12\n",
         "riga 3: il testo non \u00E8 UTF-8 valido"},
        {"too many fields", "A;B;C;1000;5;7;0;100;12;extra\n",
         "riga 3: la riga ha 10 campi, l'intestazione ne ha 9"},
        {"text after a closing quote", "A;\"B\"x;C;1000;5;7;0;100;12\n",
         "riga 3: carattere dopo le virgolette di chiusura di un campo"},
        // The quoted line break moves the count on: the broken record begins on line 4.
        {"line count across quoted breaks", "\"A\nA\";B;C;1000;5;7;0;100;12\nA;B;C;1;2;3;4;5;6;7\n",
         "riga 5: la riga ha 10 campi, l'intestazione ne ha 9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunOn(kHeader + good + c.body);
        EXPECT_EQ(o.status, kFailed);
        EXPECT_EQ(o.err, std::string("tributello-batch: elenco.csv, ") + c.message + "\n");
        const std::vector<std::string> lines = Lines(o.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "A;B;C;1000;5;7;0;100;12;735;0;367,5;367,5;0;ok");
        // Nothing of the broken record is written.
        const std::size_t expectedLines = std::string(c.name) == "line count across quoted breaks"
                                              ? 4u  // its good multi-line record stands
                                              : 2u;
        EXPECT_EQ(lines.size(), expectedLines);
    }
}

TEST(Arguments, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--date", "2006-02-30"}, {"--date", "06-01-01"}, {"--date"},         {"--separator", ",,"},
        {"--separator", ""},      {"--frobnicate"},       {"a.csv", "b.csv"},
    };
    for (const auto &arguments : bad) {
        bool help = false;
        std::FILE *err = TemporaryFile();
        EXPECT_FALSE(ParseArguments(arguments, ',', {2026, 1, 1}, help, err).has_value());
        EXPECT_NE(ReadBackAndClose(err).find("Uso: tributello-batch"), std::string::npos);
    }
}

TEST(Arguments, Defaults) {
    bool help = false;
    auto options = ParseArguments({}, ',', {2026, 12, 22}, help, stderr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->separator, ',');
    EXPECT_EQ(options->date.year, 2026);
    EXPECT_EQ(options->file, "-");
    EXPECT_FALSE(options->report);
    options = ParseArguments({"--separator", ".", "--date", "2024-02-29", "--report", "x.csv"}, ',',
                             {2026, 12, 22}, help, stderr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->separator, '.');
    EXPECT_EQ(options->date.year, 2024);
    EXPECT_TRUE(options->report);
    EXPECT_EQ(options->file, "x.csv");
}

}  // namespace
}  // namespace tributello::batch
