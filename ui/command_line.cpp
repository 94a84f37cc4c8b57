// SPDX-License-Identifier: EUPL-1.2
#include "command_line.h"

#include <cstring>

namespace tributello::ui {

// Scans the arguments for the first request for help or the version, and holds the texts that
// answer them. Whatever it doesn't recognise counts as a request for the window, so Qt's options
// and mistyped arguments pass through without an error here.
const char *const kUsage =
    "Uso: tributello [--help] [--version] [opzioni di Qt]\n"
    "Calcola l'ICI dei fabbricati di categoria A, B e C (non A10 e C1) e prepara i dati\n"
    "per il bollettino postale. Apre la finestra del programma: serve una sessione grafica.\n"
    "  --help      mostra questo aiuto ed esce\n"
    "  --version   mostra la versione ed esce\n"
    "Le opzioni di Qt (per esempio -platform offscreen, -style Fusion) vanno a Qt.\n"
    "I numeri usano il separatore decimale del sistema; i valori iniziali \"00,00\" dei campi\n"
    "presuppongono la virgola: dove il sistema usa il punto, avviare con\n"
    "LC_NUMERIC=it_IT.UTF-8 tributello. Per un elenco CSV di fabbricati: tributello-batch.\n";

// TRIBUTELLO_VERSION has to be a string literal, because the compiler joins it to the literals
// beside it.
const char *const kVersion = "tributello " TRIBUTELLO_VERSION
                             "\n"
                             "Licenza: EUPL-1.2 (European Union Public Licence, versione 1.2).\n";

CommandLineRequest ReadCommandLine(int argc, char **argv) {
    // Index 0 is the program's own name. With "--version --help" the loop returns Version at i = 1
    // and never reads the second argument.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return CommandLineRequest::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return CommandLineRequest::Version;
        }
    }
    return CommandLineRequest::Window;
}

}  // namespace tributello::ui
