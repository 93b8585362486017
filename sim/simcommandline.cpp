// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "simcommandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <limits>

// Turns the arguments into simulator options, link and log settings, and an outcome for main() to
// act on. Numbers have their defaults declared as text, so an option left out passes through the
// same conversion as a typed one. A syntax error or a request for help returns early. Faults in
// the values are gathered instead, so that one run reports them together, and the link, log and
// quiet settings are filled in only when there are none.
SimCommandLine SimCommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Quellnode controller on a pseudo-terminal. Open the printed device (or the "
        "link) as the serial port in QuellnodeTools.\n\nThe options marked Fault make the line "
        "misbehave as real ones do now and then, to try the tool against it; they combine."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption codeOption({QStringLiteral("c"), QStringLiteral("code")},
                                        QStringLiteral("Authorization code (default 1234)."),
                                        QStringLiteral("code"), QStringLiteral("1234"));
    const QCommandLineOption linkOption(
        {QStringLiteral("l"), QStringLiteral("link")},
        QStringLiteral("Symbolic link to the device (default /tmp/quellnode-sim)."),
        QStringLiteral("path"), QStringLiteral("/tmp/quellnode-sim"));
    const QCommandLineOption noLinkOption(QStringLiteral("no-link"),
                                          QStringLiteral("Create no symbolic link."));
    const QCommandLineOption unlockedOption(QStringLiteral("unlocked"),
                                            QStringLiteral("Start logged in."));
    // The same gap, but at least 1 ms, also separates a noise line from its reply. A gap of 0
    // still goes through a timer, so the next command is answered from the event loop.
    const QCommandLineOption gapOption(
        QStringLiteral("reply-gap"),
        QStringLiteral("Pause after each reply before the next command, in ms (default 20)."),
        QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption driftOption(
        QStringLiteral("drift"),
        QStringLiteral("Period of the drift of measured values, in ms; 0 off (default 1000)."),
        QStringLiteral("ms"), QStringLiteral("1000"));
    // 0 sends each reply whole. With 8, each piece is 1 to 8 bytes long, drawn anew every time,
    // and the last is cut to what is left.
    const QCommandLineOption chunksOption(
        QStringLiteral("chunks"),
        QStringLiteral("Fault: send replies in random pieces of up to this many bytes."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    // Only replies cut by --chunks have pauses between pieces, so alone this option changes
    // nothing.
    const QCommandLineOption chunkDelayOption(
        QStringLiteral("chunk-delay"),
        QStringLiteral("Fault: random pause of up to this many ms between pieces."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption noiseOption(
        QStringLiteral("noise"),
        QStringLiteral("Fault: an unsolicited modem line before replies."));
    // Framed replies keep their line ends; the noise line and the trailing OK follow this option.
    const QCommandLineOption crOnlyOption(QStringLiteral("cr-only"),
                                          QStringLiteral("Fault: text lines end in CR alone."));
    // With the OK behind it, a framed reply is no longer the last thing sent, so the scheduler
    // does not wait for the tool to read it before going on.
    const QCommandLineOption trailingOption(
        QStringLiteral("trailing-text"),
        QStringLiteral("Fault: every reply is followed by an OK line in the same write."));
    // With 3, a login and two commands use up the count. The hang-up waits a while for the tool to
    // read the last answer.
    const QCommandLineOption dropOption(
        QStringLiteral("drop-after"),
        QStringLiteral("Fault: hang up the line after this many commands."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption reconnectOption(
        QStringLiteral("reconnect"),
        QStringLiteral("After a hang-up, offer a new line after this many ms; 0 quits "
                       "(default 3000)."),
        QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Random seed for drift and faults, 0 to 4294967295 (default random)."),
        QStringLiteral("n"), QStringLiteral("0"));
    // Has no default, so an option left out yields an empty path, which main() takes as no log.
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Append every byte received from the tool, exactly as it came, to this "
                       "file (written through at once)."),
        QStringLiteral("file"));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Do not log the received lines."));
    parser.addOptions({codeOption, linkOption, noLinkOption, unlockedOption, gapOption, driftOption,
                       chunksOption, chunkDelayOption, noiseOption, crOnlyOption, trailingOption,
                       dropOption, reconnectOption, seedOption, logOption, quietOption});

    SimCommandLine result;
    QStringList faults;
    const auto refuse = [&result](const QStringList &why) {
        result.outcome = Outcome::Refuse;
        // main() splits the message at these line breaks again to print each fault on its own.
        result.message = why.join(QLatin1Char('\n'));
        return result;
    };

    // Unlike process(), parse() does not print or end the program on an error, which leaves the
    // exit code to main(). It skips the first entry as the program name, so one is put in front.
    if (!parser.parse(QStringList(QStringLiteral("quellnode-sim")) + arguments))
        return refuse({parser.errorText()});
    // addHelpOption() also registers help-all but returns only the help option, so the other is
    // asked for by name. Help comes before the value checks and is shown even if a number is bad.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        result.outcome = Outcome::ShowHelp;
        result.message = parser.helpText();
        return result;
    }
    // The simulator takes options only: a word without its option would otherwise be dropped
    // without a trace, and the user would wonder why it had no effect.
    for (const QString &extra : parser.positionalArguments())
        faults.append(
            QStringLiteral("unexpected argument \"%1\": only options are taken (see --help)")
                .arg(extra));

    // Refuses text, negative numbers and values beyond int: "abc", -1 and 3000000000 each add a
    // fault. The 0 returned then only lets parsing go on; it is never used, because any fault ends
    // in a refusal.
    const auto number = [&](const QCommandLineOption &option) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < 0) {
            faults.append(
                QStringLiteral("--%1 needs a number of 0 or more").arg(option.names().last()));
            return 0;
        }
        return value;
    };
    SimOptions &options = result.options;
    options.code = parser.value(codeOption).toLocal8Bit();
    options.startUnlocked = parser.isSet(unlockedOption);
    options.replyGapMs = number(gapOption);
    options.driftIntervalMs = number(driftOption);
    options.chunkMaxBytes = number(chunksOption);
    options.chunkMaxDelayMs = number(chunkDelayOption);
    options.noiseLines = parser.isSet(noiseOption);
    options.crOnlyLineEnds = parser.isSet(crOnlyOption);
    options.trailingText = parser.isSet(trailingOption);
    options.dropAfterCommands = number(dropOption);
    // The seed takes the generator's whole 32-bit range.
    bool seedOk = false;
    // number() would refuse the upper half of this range, from 2147483648 on, so the seed is
    // converted separately. A typed 0 and a missing --seed give the same value here.
    options.seed = parser.value(seedOption).toUInt(&seedOk);
    if (!seedOk)
        faults.append(QStringLiteral("--seed needs a number from 0 to %1")
                          .arg(std::numeric_limits<quint32>::max()));
    result.reconnectMs = number(reconnectOption);
    // An empty line before login gets no answer, so an empty code could not be entered.
    if (options.code.isEmpty())
        faults.append(QStringLiteral("the code must not be empty"));
    // isSet() tells an empty name, which is a fault, from an option left out, which is not.
    if (parser.isSet(logOption) && parser.value(logOption).isEmpty())
        faults.append(QStringLiteral("--log needs a file name"));
    // Comes after all values are read: --chunks=x --seed=y reports both faults.
    if (!faults.isEmpty())
        return refuse(faults);

    // --no-link wins when both link options are given. An empty path tells main() to create no
    // link.
    result.linkPath = parser.isSet(noLinkOption) ? QString() : parser.value(linkOption);
    result.logPath = parser.value(logOption);
    result.quiet = parser.isSet(quietOption);
    return result;
}
