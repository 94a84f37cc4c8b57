// SPDX-License-Identifier: EUPL-1.2
// Writes a list of buildings for comparing builds of the batch tool: ROWS rows (UTF-8, ";" between
// fields, "," as the decimal separator) mixing ordinary amounts, amounts near half a cent, long
// digit strings, exponents, overflow and rows the checks refuse, the same list for the same SEED.
//   make_batch_list ROWS [SEED]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::mt19937_64 random_;

int Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + Between(0, 9));
    }
    return digits;
}

// An amount in euro and cents as an accountant types it: "1234,56".
std::string Euro(int low, int high) {
    const std::string euro = std::to_string(Between(low, high));
    return euro + "," + Digits(2);
}

// A number of any of the forms the number rule reads, now and then one it refuses. Every draw
// is a statement of its own: the order of the operands of + is the compiler's choice.
std::string AnyNumber() {
    std::string text;
    switch (Between(0, 11)) {
        case 0:
            return Digits(Between(20, 40));  // past the 19 exact digits
        case 1:
            text = Digits(Between(1, 12)) + ",";
            return text + Digits(Between(15, 30));
        case 2:
            return "1E" + std::to_string(Between(-400, 400));
        case 3:
            text = Digits(1) + ",";
            text += Digits(Between(1, 6)) + "e";
            return text + std::to_string(Between(-30, 30));
        case 4:
            return "1E" + std::to_string(Between(4900, 5200));  // overflow, or a digit not taken
        case 5:
            return "-" + Euro(0, 999);
        case 6:
            return "  " + Euro(0, 5000) + " ";
        case 7:
            text = Digits(Between(1, 4)) + ",";
            return text + Digits(3);  // a third decimal: amounts near half a cent
        case 8:
            return Between(0, 1) != 0 ? "abc" : "1.000,5";  // not a number
        case 9:
            return Between(0, 1) != 0 ? "," : "+,5";
        default:
            return Euro(0, 3000);
    }
}

const char *const kNames[] = {"MARIO", "ANNA", "NICOLÒ", "LUCÌA", "ALFA", "\"DE ROSSI; G.\""};
const char *const kSurnames[] = {"ROSSI", "BIANCHI", "VERDI", "D'ARCO", "BETA", ""};

// One of `count` choices, the first (the common one) half of the time.
int Pick(int count) {
    const int choice = Between(0, count - 1);
    return Between(0, 1) == 0 ? 0 : choice;
}

// Each field drawn in its own statement, so that the list is the same whatever order a compiler
// gives to the arguments of a call.
void WriteRow(int row) {
    const char *const rates[] = {"4", "4,5", "5", "6", "6,5", "7", "7,0"};
    const char *const detractions[] = {"103,29", "258,23", "0", "200", "100,21"};
    const char *const shares[] = {"100", "50", "33,33", "25", "66,67", "100,5", "101", "0"};
    const char *const months[] = {"12", "6", "4", "1", "11", "12,5", "13", "-1"};
    // One row in ten has unusual numbers, each field with a chance of one in four.
    const bool unusual = Between(0, 9) == 0;
    auto unusualField = [&] { return unusual && Between(0, 3) == 0; };
    const std::string rendita = unusual ? AnyNumber() : Euro(50, 5000);
    const std::string rivalutazione =
        unusualField() ? AnyNumber() : (Between(0, 3) == 0 ? "0" : "5");
    const std::string aliquota = unusualField() ? AnyNumber() : rates[Between(0, 6)];
    const std::string detrazione = unusualField() ? AnyNumber() : detractions[Between(0, 4)];
    const std::string percentuale = unusualField() ? AnyNumber() : shares[Pick(8)];
    const std::string mesi = unusualField() ? AnyNumber() : months[Pick(8)];
    const char *const nome = kNames[Between(0, 5)];
    const char *const cognome = kSurnames[Pick(6)];
    std::printf("%s;%s;CF%08d;%s;%s;%s;%s;%s;%s;riga %d\n", nome, cognome, row, rendita.c_str(),
                rivalutazione.c_str(), aliquota.c_str(), detrazione.c_str(), percentuale.c_str(),
                mesi.c_str(), row);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Uso: make_batch_list RIGHE [SEME]\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    random_.seed(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 2006);
    std::printf(
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi;"
        "note\n");
    for (long row = 1; row <= rows; ++row) {
        WriteRow(static_cast<int>(row));
    }
    return 0;
}
