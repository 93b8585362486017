// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cliarguments.h"

#include "link/portname.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Turns the command line of the console tool into one CliArguments value and offers small helpers
// for port lists, output paths and command names. parse() runs in stages, each returning at the
// first problem: a look ahead for the command word, the Qt parser, the ban on codes, help and
// version, the command with its profile, the options that command takes, the ports and last the
// timeout. A refusal goes through one lambda that records a usage error with a Polish message.
// Nothing is sent to a device or written to disk here; the only file read is the port list.
struct CommandInfo
{
    CliArguments::Command command;
    const char *name;
};

// Used in both directions: commandName() looks up the word for a value, parse() the value for a
// word. A command without a row is refused as unknown. Row order does not matter.
constexpr CommandInfo Commands[] = {
    {CliArguments::Command::Ports, "ports"},     {CliArguments::Command::Read, "read"},
    {CliArguments::Command::Save, "save"},       {CliArguments::Command::Compare, "compare"},
    {CliArguments::Command::Apply, "apply"},
};

// Shown by --help as the parser's application description. The command list is written by hand,
// not built from Commands, so a new command has to be added here and in the messages of parse()
// too.
const QString Description = QStringLiteral(
    "Odczytuje, zapisuje, porównuje i stosuje profile sterowników Quellnode na wielu portach "
    "naraz.\n"
    "\n"
    "Polecenia:\n"
    "  ports [--json]                      porty szeregowe tego komputera\n"
    "  read --port P... [--json PLIK]      ustawienia i lista numerów każdego sterownika\n"
    "  save --port P --out PLIK            profil sterownika, jak „Zapisz profil sterownika...”\n"
    "  compare PROFIL --port P...          różnice między sterownikami a profilem\n"
    "  apply PROFIL --port P... [--dry-run] doprowadza sterowniki do profilu\n"
    "\n"
    "Port to nazwa urządzenia (ttyUSB0), ścieżka (/dev/ttyUSB0) albo COM1..COM20, jak w\n"
    "polu portu programu. Wszystkie porty pracują naraz. Kod sterownika nigdy nie jest\n"
    "podawany w wierszu poleceń: pochodzi z --code-file, ze zmiennej QUELLNODE_CODE albo\n"
    "z pytania na terminalu. Postęp idzie na standardowe wyjście błędów, wyniki na\n"
    "standardowe wyjście; Ctrl+C przerywa po wierszu, który jest właśnie wysyłany.\n"
    "\n"
    "Kod wyjścia: 0 wszystko zgodne (albo odczyt lub zapis się udał), 1 któryś port\n"
    "zawiódł albo nadal się różni, 2 błąd użycia albo odrzucony profil (nic nie wysłano).\n"
    "\n"
    "Przykład:\n"
    "  quellnode-cli apply kotlownia.json --port ttyUSB0 --port ttyUSB1 \\\n"
    "      --code-file kody.txt --json raport.json");

} // namespace

// Linear search in Commands; a value with no row gives a null string instead of an error.
QString CliArguments::commandName(Command command)
{
    for (const CommandInfo &info : Commands) {
        if (info.command == command)
            return QLatin1String(info.name);
    }
    return QString();
}

// Returns the reason a file could not be written, or an empty string when nothing speaks against
// it. It only asks the file system and creates nothing, so the write itself can still fail later.
QString CliArguments::unwritable(const QString &path)
{
    const QFileInfo file(path);
    // Folders come first because they also exist: a writable folder would otherwise pass the next
    // test as a good target.
    if (file.isDir())
        return QStringLiteral("to jest folder");
    if (file.exists())
        return file.isWritable() ? QString() : QStringLiteral("brak prawa zapisu");
    // A new file needs a parent folder that exists and is writable. A bare name such as
    // profil.json is judged by the current directory.
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("nie ma folderu %1").arg(folder.filePath());
    return folder.isWritable() ? QString()
                               : QStringLiteral("brak prawa zapisu w folderze %1").arg(folder.filePath());
}

// One port per line, blank lines and # lines skipped: "# piwnica", "ttyUSB0", "", " ttyUSB1 "
// gives ttyUSB0 and ttyUSB1.
QStringList CliArguments::portsOf(const QString &text)
{
    QStringList ports;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise become part of the port name.
        const QString port = line.trimmed();
        // A # counts only at the start of the trimmed line; after a port name it stays part of the
        // name.
        if (!port.isEmpty() && !port.startsWith(QLatin1Char('#')))
            ports.append(port);
    }
    return ports;
}

// Expects the arguments without the program name, since the first one not starting with a dash is
// taken for the command. The success paths never set outcome and rely on its initial value.
CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments result;
    // Returns a copy of the result as filled so far, so a refused result may already carry a
    // command or a profile path. Callers must look at outcome first.
    const auto refuse = [&result](const QString &why) {
        result.outcome = Outcome::UsageError;
        result.message = why;
        return result;
    };

    // The command decides whether --json is a flag (ports) or names a file.
    QString commandWord;
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            commandWord = argument;
            break;
        }
    }
    const bool portsCommand = commandWord == QLatin1String("ports");

    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    // Makes -port mean the same as --port; by default Qt would read it as the short options p, o,
    // r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Pokazuje tę pomoc."));
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Pokazuje wersję programu."));
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port sterownika; można powtarzać."),
        QStringLiteral("P"));
    const QCommandLineOption portsOption(
        QStringLiteral("ports"), QStringLiteral("Plik z portami, po jednym w wierszu."),
        QStringLiteral("PLIK"));
    // The parser needs to know beforehand whether a value follows. As a flag, "read --json r.json"
    // would leave r.json as a surplus argument; with a value, "ports --json" would fail for lack
    // of one.
    const QCommandLineOption jsonOption =
        portsCommand ? QCommandLineOption(QStringLiteral("json"),
                                          QStringLiteral("Lista portów jako JSON."))
                     : QCommandLineOption(QStringLiteral("json"),
                                          QStringLiteral("Raport dla każdego portu jako JSON "
                                                         "(ports: lista jako JSON, bez pliku)."),
                                          QStringLiteral("PLIK"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Plik profilu, który zapisuje save."),
                                       QStringLiteral("PLIK"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("apply: odczytuje sterowniki i pokazuje wiersze, które by wysłał, nie "
                       "wysyłając żadnego z nich."));
    const QCommandLineOption codeFileOption(
        QStringLiteral("code-file"),
        QStringLiteral("Plik z kodem: jeden kod dla wszystkich portów albo wiersze „PORT KOD”."),
        QStringLiteral("PLIK"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Jak długo czekać na odpowiedź na jeden wiersz, w ms (domyślnie 5000)."),
        QStringLiteral("ms"), QStringLiteral("5000"));
    // Never taken: a code here would show in ps and in the shell's history.
    QCommandLineOption codeOption({QStringLiteral("c"), QStringLiteral("code")},
                                  QString(), QStringLiteral("KOD"));
    // The option is declared so that the parser recognises it and the refusal below can explain
    // itself, and hidden so that the help does not suggest it.
    codeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({helpOption, versionOption, portOption, portsOption, jsonOption, outOption,
                       dryRunOption, codeFileOption, timeoutOption, codeOption});
    parser.addPositionalArgument(QStringLiteral("polecenie"),
                                 QStringLiteral("ports, read, save, compare albo apply."));
    parser.addPositionalArgument(QStringLiteral("profil"),
                                 QStringLiteral("Plik profilu (compare, apply)."),
                                 QStringLiteral("[PROFIL]"));

    // QCommandLineParser skips the first element as the program name, so one is put in front;
    // without it the first real argument would be lost.
    const QStringList withName = QStringList(QStringLiteral("quellnode-cli")) + arguments;
    // parse() only reports errors, where process() would print them and end the program. The
    // result is kept because the check for a code has to come first.
    const bool parsed = parser.parse(withName);
    // Refused before anything else, even beside other errors: the code must not be taken.
    if (parser.isSet(codeOption) ||
        std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &argument) {
            // The raw arguments are searched too because the parser does not record each spelling
            // as the option: after a bare "--", for instance, "--code" is just a positional
            // argument.
            return argument == QLatin1String("-c") || argument.startsWith(QLatin1String("--code=")) ||
                   argument == QLatin1String("--code");
        }))
        return refuse(QStringLiteral(
            "Kodu nie podaje się w wierszu poleceń: widać go w ps i w historii powłoki. Użyj "
            "--code-file PLIK albo zmiennej QUELLNODE_CODE; bez nich program zapyta o kod na "
            "terminalu."));
    if (!parsed)
        return refuse(parser.errorText());
    // Answered before the command is looked for, so --help works alone, but after parse errors, so
    // --help beside an unknown option reports the error.
    if (parser.isSet(helpOption)) {
        result.outcome = Outcome::ShowHelp;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.outcome = Outcome::ShowVersion;
        return result;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(QStringLiteral("Brak polecenia: ports, read, save, compare albo apply "
                                     "(--help pokazuje wszystko)."));
    // Positional arguments are taken off one by one: "apply p.json" gives the command, then the
    // profile, and whatever remains is refused as surplus.
    const QString word = positional.takeFirst();
    const auto known = std::find_if(std::begin(Commands), std::end(Commands),
                                    [&](const CommandInfo &info) {
                                        return word == QLatin1String(info.name);
                                    });
    if (known == std::end(Commands))
        return refuse(QStringLiteral("Nieznane polecenie „%1”: ports, read, save, compare albo "
                                     "apply.")
                          .arg(word));
    result.command = known->command;
    const Command command = result.command;
    const bool takesProfile = command == Command::Compare || command == Command::Apply;
    if (takesProfile) {
        if (positional.isEmpty())
            return refuse(QStringLiteral("%1: brak pliku profilu.").arg(word));
        result.profilePath = positional.takeFirst();
    }
    if (!positional.isEmpty())
        return refuse(QStringLiteral("Nadmiarowy argument „%1”.").arg(positional.first()));

    // True when the option is permitted or was not given. A default value does not count as given,
    // so the 5000 of --timeout does not get "ports" refused.
    const auto only = [&](const QCommandLineOption &option, bool allowed) {
        return allowed || !parser.isSet(option);
    };
    const QString optionName = QStringLiteral("--%1");
    struct Allowed
    {
        const QCommandLineOption &option;
        bool allowed;
    };
    const bool usesPorts = command != Command::Ports;
    // Refusing misplaced options here lets the end of parse() read the option values without
    // asking which command is running. A new option needs a row, or it is silently accepted with
    // commands that ignore it.
    for (const Allowed &rule : {Allowed{portOption, usesPorts}, Allowed{portsOption, usesPorts},
                                Allowed{outOption, command == Command::Save},
                                Allowed{dryRunOption, command == Command::Apply},
                                Allowed{codeFileOption, usesPorts},
                                Allowed{timeoutOption, usesPorts},
                                Allowed{jsonOption, command != Command::Save}}) {
        if (!only(rule.option, rule.allowed))
            return refuse(QStringLiteral("%1 nie działa z poleceniem %2.")
                              .arg(optionName.arg(rule.option.names().last()), word));
    }

    // Leaves before the port checks, as this command needs no port; --json is a flag here and goes
    // to jsonToStdout, not jsonPath.
    if (command == Command::Ports) {
        result.jsonToStdout = parser.isSet(jsonOption);
        return result;
    }

    QStringList ports = parser.values(portOption);
    if (parser.isSet(portsOption)) {
        QFile file(parser.value(portsOption));
        if (!file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("Nie można odczytać pliku portów %1: %2")
                              .arg(file.fileName(), file.errorString()));
        constexpr qint64 MaxBytes = 1024 * 1024;
        // Reading one byte past the limit tells a file of exactly 1048576 bytes, which is
        // accepted, from a larger one, without loading a huge file whole.
        const QByteArray text = file.read(MaxBytes + 1);
        if (text.size() > MaxBytes)
            return refuse(QStringLiteral("Plik portów %1 jest większy niż 1 MiB.")
                              .arg(file.fileName()));
        ports += portsOf(QString::fromUtf8(text));
    }
    if (ports.isEmpty())
        return refuse(QStringLiteral("%1: podaj port (--port P albo --ports PLIK).").arg(word));
    // Two sessions on one device would take each other's answers.
    QSet<QString> devices;
    for (const QString &port : std::as_const(ports)) {
        // Only --port can bring an empty name, as in --port ""; portsOf() has already dropped
        // blank lines.
        if (port.isEmpty())
            return refuse(QStringLiteral("Pusta nazwa portu."));
        // One device under two names (a link in /dev/serial/by-id and its ttyUSB0).
        QString device = PortName::devicePath(port);
        // Empty when the path does not exist; the unresolved path is then compared instead, so
        // absent devices do not all collapse into one empty entry and count as duplicates.
        const QString resolved = QFileInfo(device).canonicalFilePath();
        if (!resolved.isEmpty())
            device = resolved;
        if (devices.contains(device))
            return refuse(QStringLiteral("Port %1 podano dwa razy.").arg(port));
        devices.insert(device);
    }
    // The names are kept as the user typed them; the resolved paths serve only to find duplicates.
    result.ports = ports;
    if (command == Command::Save) {
        if (ports.size() != 1)
            return refuse(QStringLiteral("save zapisuje profil jednego sterownika: podaj "
                                         "jeden port."));
        // Covers both a missing --out and an empty value.
        if (parser.value(outOption).isEmpty())
            return refuse(QStringLiteral("save: podaj plik profilu (--out PLIK)."));
        result.outPath = parser.value(outOption);
    }
    result.jsonPath = parser.value(jsonOption);
    result.codeFile = parser.value(codeFileOption);
    result.dryRun = parser.isSet(dryRunOption);
    bool ok = false;
    result.answerTimeoutMs = parser.value(timeoutOption).toInt(&ok);
    // toInt() clears ok for text such as "5s" and for numbers too large for an int. 100 passes;
    // 99, zero and negative values are refused.
    if (!ok || result.answerTimeoutMs < 100)
        return refuse(QStringLiteral("--timeout: podaj liczbę milisekund, co najmniej 100."));
    return result;
}
