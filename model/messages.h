// SPDX-License-Identifier: EUPL-1.2
// The window's own texts: the messages of its commands and the information box, in
// Windows-1252 as the program keeps its texts; a lone carriage return separates their lines.
// The window's model (window.h) says which command shows which; the front ends take them from it.
#pragma once

#ifndef TRIBUTELLO_FEEDBACK_ADDRESS
#error "TRIBUTELLO_FEEDBACK_ADDRESS, the feedback e-mail address, is set by the build"
#endif

namespace tributello::messages {

// The Compute command's warnings and the input-error box.
inline constexpr char kNomeVuoto[] = "Il campo NOME \rnon pu\xF2 lasciato vuoto!!";
inline constexpr char kCognomeVuoto[] = "Il campo COGNOME \rnon pu\xF2 lasciato vuoto!!";
inline constexpr char kCodiceVuoto[] =
    "Il campo CODICE FISCALE\rnon pu\xF2 essere lasciato vuoto!!";
inline constexpr char kSaldoNonPositivo[] =
    "L'importo dell'ICI da pagare\r\xE8 risultato ZERO o NEGATIVO!!";
inline constexpr char kPercentualeTroppoAlta[] =
    "Nel campo PERCENTUALE DI POSSESSO\rnon si pu\xF2 scrivere numeri superiori a 100!!";
inline constexpr char kMesiTroppi[] =
    "Nel campo MESI DI POSSESSO si\rpossono scrivere numeri da  1 a  12!!";
// A name holding a line break, a tab or another control character, refused as the batch tool
// refuses it.
inline constexpr char kNomeControllo[] =
    "Il campo NOME \rcontiene un a capo o un carattere di controllo!!";
inline constexpr char kCognomeControllo[] =
    "Il campo COGNOME \rcontiene un a capo o un carattere di controllo!!";
inline constexpr char kCodiceControllo[] =
    "Il campo CODICE FISCALE\rcontiene un a capo o un carattere di controllo!!";
inline constexpr char kInputError[] =
    "ERRORE.........\r"
    " Nei campi di scrittura di questa colonna\r"
    "COLORE GIALLO.\r"
    " Sono ammessi solamente valori numerici e\r"
    " non possono essere lasciati vuoti !!!";

// Why a numeric field holds no number, where a front end names the cause beside the field (the
// web page; the window's input-error box keeps its one text): the number rule's refusal, with the
// decimal separator named after it, or an amount too large for the computation.
inline constexpr char kNonNumero[] = "Non \xE8 un numero";
inline constexpr char kNonNumeroMigliaia[] =
    "Non \xE8 un numero: il separatore delle migliaia non va scritto";
inline constexpr char kNonNumeroEuro[] = "Non \xE8 un numero: il simbolo \x80 non va scritto";
inline constexpr char kNonNumeroMigliaiaEuro[] =
    "Non \xE8 un numero: il simbolo \x80 e il separatore delle migliaia non vanno scritti";
inline constexpr char kSeparatoreDecimale[] = "separatore decimale";
inline constexpr char kFuoriScala[] = "Importo fuori scala: troppo grande per il calcolo";

// The information box's text, in Windows-1252, 29 lines; its third says what the program is
// made with, the window's or the page's.
#define TRIBUTELLO_INFORMATION(madeWith)                                    \
    "INFORMAZIONI  \r"                                                      \
    "Tributello v5 - gli sviluppatori di Tributello, dicembre 2026\r"       \
    "---------------" madeWith                                              \
    "\r"                                                                    \
    "Il programma \xE8 gratuito: si pu\xF2 copiare e distribuire\r"         \
    "liberamente, senza modifiche e senza scopo di lucro,\r"                \
    "purch\xE9 accompagnato da queste informazioni.\r"                      \
    "Il programma \xE8 fornito cos\xEC com'\xE8, senza garanzie di alcun\r" \
    "tipo: gli autori non rispondono di errori, danni o perdite\r"          \
    "derivanti dal suo uso. Controllare sempre gli importi con\r"           \
    "le aliquote e le delibere del proprio Comune.\r"                       \
    "Il programma esegue automaticamente il calcolo dell'ICI\r"             \
    "volendo stampa una scheda con i dati da riposrtare sui\r"              \
    "CCP.\r"                                                                \
    "Scrivere i dati necessari nelle caselle apposite, come indi- \r"       \
    "cato, ricordo ancora che la RIVALUTAZIONE, PERCEN-\r"                  \
    "TUALE DI POSSESSO E L'ALIQUOTA ICI VANNO SCRITTI\r"                    \
    "..... SENZA IL SEGNO  % ......\r"                                      \
    "Per RIVALUTAZIONE inserire la Rivalutazione Catastale\r"               \
    "prevista dal Catasto del Comune dov'\xE8 ubicato l'immobile.\r"        \
    "Per la DETRAZIONE ICI  inserire la DETRAZIONE TOTALE\r"                \
    "ANNUALE, il programma esegue automaticamente il calco-\r"              \
    "lo della detrazione spettante facendo riferimento ai mesi\r"           \
    "di possesso e alla percentale di possesso .\r"                         \
    " Per spostarsi velocemente nelle caselle si pu\xF2 usare il\r"         \
    "tasto TAB, lasciando 2 secondi il cursore del mouse sui\r"             \
    "pulsanti o sui campi appaiono delle piccole spiegazioni.\r"            \
    "Se questo programma lo avete ritenuto utile fatemelo\r"                \
    "sapere con una e-mail cliccando su YES, altrimenti clic-\r"            \
    "care su NO per chiudere questa finestra."

inline constexpr char kInformation[] =
    TRIBUTELLO_INFORMATION("Scritto in C++20 con le librerie Qt 6, per i desktop Linux.");
inline constexpr char kInformationWeb[] =
    TRIBUTELLO_INFORMATION("Pagina web in C++20 e WebAssembly: il calcolo resta nel browser.");
#undef TRIBUTELLO_INFORMATION

// The feedback link: the address alone, no subject or body.
inline constexpr char kFeedbackLink[] = "mailto:" TRIBUTELLO_FEEDBACK_ADDRESS;

}  // namespace tributello::messages
