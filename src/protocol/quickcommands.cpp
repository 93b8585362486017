// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "quickcommands.h"

namespace {

// A macro rather than a constant, because the compiler joins only neighbouring string literals:
// "reboot" CRLF "on" becomes one literal, which a char array variable could not do. It is
// undefined again right after the table, so the short name cannot clash with later code.
#define CRLF "\r\n"

// The values fill QuickCommand by position: name, caption, command, hint, row, column. So
// {"adcprint3", ..., 1, 6} sits in row 1, column 6, in the right block. Swapping two of the four
// texts still compiles, so check the order when editing. No two entries share a row and column,
// and unused grid places simply have no entry. The size must match the entries: one too many fails
// to compile, but one too few leaves a last entry with null texts at row 0, column 0. The same 37
// stands in the accessor's return type here and in the header. The commands carry no line end.
constexpr std::array<QuickCommand, 37> Table = {{
    {"adcprint1", "adcprint=1", "adcprint=1",
     "Wyświtla automatycznie co dwie sekundy wartości:" CRLF
     "VIN, PT1000, INP1A, INP2A, INP3A, DTHT, DTHH" CRLF
     "Aby uzyskać rzeczywistą wartość napięcia należy VIN podzielić przez 100, zaś dla "
     "uzyskania rzeczywistych wartości PT1000 i DHT należy podzielić je przez 10",
     1, 4},
    {"adcprint2", "adcprint=2", "adcprint=2",
     "Wyświetla wartości bezpośrednio, bez rzadnych przeliczeń z 12 bitowego przetwornika dla "
     "wejść analogowych:" CRLF "VIN, PT1000, INP1A, INP2A, INP3A" CRLF
     "Wartości mogą się zmieniać w zakresie 0..4096 w zależności od wielkości mierzonej "
     "wartości" CRLF
     "tzn. np. dla napięcia 0V wartość będzie wynosiła w okolicy 0, zaś dla wartości 35V będzie "
     "zbliżona do 4096",
     1, 5},
    {"adcprint3", "adcprint=3", "adcprint=3",
     "Wyświetla wartości z czujników DS18B20" CRLF "wyświetlaną wartość należy podzielić przez 10",
     1, 6},
    {"adcprint0", "acdprint=0", "adcprint=0", "Wyłącza automatyczne wyświtlanie wartości adcprint",
     1, 7},
    {"BtCode", "code?", "code?", "Wyświetla kod autoryzacji", 2, 1},
    {"name1", "name?", "name?", "Wyświetla nazwę urządzenia", 2, 2},
    {"uptime", "uptime", "uptime",
     "Wyświetla ilość czasu jaki upłynął od momentu włączenia urządzenia", 2, 3},
    {"httpsend", "httpsend", "httpsend", "Wysyła wpisany url na serwer zapytaniem GET", 2, 4},
    {"httpurl", "httpurl", "httpurl?", "Ustawia url wysyłany jako zapytanie GET na serwer", 2, 5},
    {"httpver", "httpver", "httpver?", "Wyświetla ustawienie klienta http, wersja 1.1 lub 1.0", 2,
     6},
    {"httpautosend", "httpautosend", "httpautosend?",
     "Wyświetla co jaki czas będzie następowało automatyczne wysyłanie httpsend", 2, 7},
    {"version", "version", "version", "Wyświetla numer wersji urządzenia i wersję oprogramowania",
     3, 1},
    {"help", "help", "help", "Wyświetla listę komend", 3, 2},
    {"dthtread", "dthtread", "dthtread", "Odczytuje wartość czujnika DHT temperatura", 3, 4},
    {"dthhread", "dthhread", "dthhread", "Odczytuje wartość czujnika DHT wilgotność", 3, 5},
    {"ptread", "ptread", "ptread?", "Odczytuje wartość PT1000", 3, 6},
    {"dsread", "dsread", "dsread", "Odczytuje wartość 8 czujników DS18B20", 3, 7},
    {"gprsapn", "gprsapn?", "gprsapn?", "Wyświetla parametry konfiguracji połączenia GPRS", 4, 1},
    {"signal", "signal?", "signal", "Wyświetla siłę sygnału połączenia GPRS", 4, 2},
    {"pin", "pin?", "pin?", "Wyświetla PIN", 4, 3},
    {"inp4con", "inp4con?", "inp4con?",
     "Wyświetla informację czy włączone jest zliczanie impulsów na wejściu INP4D", 4, 4},
    {"inp4count", "inp4count?", "inp4count?", "Odczytuje zliczone impulsy", 4, 5},
    {"confirm", "confirm?", "confirm?",
     "Wyświetla ustawienia wysyłania SMS zwrotnego po komendach:" CRLF "reboot, on, off", 5, 1},
    {"acnumber", "acnumber?", "acnumber?", "Wyświetla ilość aktywnych numerów do powiadomień SMS",
     5, 2},
    {"vinread", "vinread", "vinread", "Odczytuje wartość napięcia zasilania VIN", 5, 4},
    {"vinset", "vinset?", "vinset?",
     "Wyświetla wartość napięcia zasilania przy którym w razie przekroczenia (lub spadku) ma "
     "zostać wysłany SMS",
     5, 5},
    {"vinhis", "vinhis?", "vinhis?", "Wyświetla wartość napięcia - ustawienia histerezy", 5, 6},
    {"settingsreset", "settingsreset", "settingsseret",
     "Automatyczne wysyłanie danych na serwer co okreslony czas", 6, 1},
    {"restart", "restart", "restart", "Uruchamia ponownie urządzenie", 6, 2},
    {"inp1aread", "inp1aread", "inp1aread", "Odczytuje wartość INP1A", 6, 4},
    {"inp2aread", "inp2aread", "inp2aread", "Odczytuje wartość INP2A", 6, 5},
    {"inp3aread", "inp3aread", "inp3aread", "Odczytuje wartość INP3A", 6, 6},
    {"monitoron", "monitoron?", "monitoron?",
     "Sprawdza, które wejścia są włączone do monitorowania", 7, 4},
    {"upinpd", "upinpd?", "upinpd?", "Określa aktywowanie wejścia stanem wysokim", 7, 5},
    {"inpd", "inpd", "inpd", "Odczytuje stan wejść cyfrowych (logicznych)", 8, 4},
    {"outs", "outs", "outs", "Odczytuje aktualny stan wyjść", 8, 5},
    {"Time", "time?", "time?", "Czas domyślnego załączenia wyjścia od wydania komendy reboot", 8,
     6},
}};

#undef CRLF

// These entries have no command and no grid place, only a button name and its hint. No name here
// also occurs in Table. The hints are UTF-8 like those above, but ButtonHint has no hintText(), so
// the caller must decode them as UTF-8 itself.
constexpr std::array<ButtonHint, 3> Others = {{
    {"zaloguj", "Wysyła kod autoryzacji do urządzenia"},
    {"gprsstart", "Uruchamia GPRS"},
    {"gprsstop", "Zatrzymuje GPRS"},
}};

} // namespace

// Hands out a reference to the constant table, which needs no set-up call and lives as long as the
// program, so its text pointers stay valid too. Nothing writes to it, so several threads may read
// it without a lock. Bind the result to a reference, as plain auto would copy all 37 entries.
const std::array<QuickCommand, 37> &quickCommands()
{
    return Table;
}

// The reference stays valid for the whole run, as with quickCommands(). A fourth hint means
// changing the 3 in the table, here and in the header together, or the return type no longer
// matches.
const std::array<ButtonHint, 3> &otherButtonHints()
{
    return Others;
}
