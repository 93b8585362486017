// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: any bytes as the console text. The scanner must not crash, read outside
// the text or change it, must give the same result as the straightforward copy-and-reverse
// scanner, and applying what it found must keep its promises to the main window.

#include "replies/inputreading.h"
#include "replies/replyscanner.h"
#include "replies/settings.h"
#include "replies/settingsdump.h"
#include "replyscannerreference.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_replyscanner: %s\n", what);
        std::abort();
    }
}

void checkDump(const QList<QByteArray> &items)
{
    Settings settings;
    const SettingsDump::Outcome outcome = SettingsDump::apply(settings, items);
    const bool complete = items.size() >= SettingsFieldCount;
    check(outcome.storedFields == (complete ? SettingsFieldCount : int(items.size())),
          "dump: stored fields");
    if (!complete) {
        check(outcome.failed() && outcome.gprsParts.isEmpty(), "dump: short dump must fail early");
    } else {
        const qsizetype parts =
            ReplyScanner::splitGprs(settings.view(SettingsField::GPRSAPN)).size();
        check(outcome.failed() == (parts < SettingsDump::GprsPartCount), "dump: GPRS failure");
        check(outcome.gprsParts.size() == std::min<qsizetype>(parts, SettingsDump::GprsPartCount),
              "dump: GPRS texts");
    }
    check(outcome.url.has_value() == !outcome.failed() &&
              outcome.delay.has_value() == !outcome.failed(),
          "dump: URL and delay only after success");
    for (int i = 0; i < outcome.storedFields; ++i) {
        const auto field = static_cast<SettingsField>(i);
        check(settings.view(field) == QByteArrayView(items[i]).first(std::min<qsizetype>(
                                          items[i].size(), Settings::capacity(field))),
              "dump: truncating assignment");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A view over libFuzzer's own exactly-sized buffer, so a read past its end is caught.
    const QByteArrayView console(reinterpret_cast<const char *>(data), qsizetype(size));
    // The text as it was, to tell that the scanner left it alone. libFuzzer compares only the
    // ends of a long input it hands over. One buffer for every run: it grows to the longest
    // input once, and no run pays for an allocation of its own.
    static std::vector<char> before;
    before.assign(console.begin(), console.end());

    const ReplyScanner::Result result = ReplyScanner::scan(console);
    check(size == 0 || std::memcmp(data, before.data(), size) == 0, "the console text changed");
    check(sameAsReference(result, referenceScan(console)),
          "result differs from the copy-and-reverse scanner");
    check(!(result.settingsItems && result.inputItems), "dump and reading both matched");
    check(!(result.settingsItems && (result.loginPrompt || result.numberItems)),
          "dump matched with login or number list");

    for (const ReplyScanner::Frame &frame :
         {ReplyScanner::SettingsDumpFrame, ReplyScanner::InputReadingFrame,
          ReplyScanner::NumberListFrame}) {
        const QByteArrayView payload = ReplyScanner::extractPayload(console, frame);
        check(payload.isEmpty() ||
                  (payload.data() >= console.data() &&
                   payload.data() + payload.size() <= console.data() + console.size()),
              "payload outside the console");
    }

    if (result.settingsItems)
        checkDump(*result.settingsItems);
    if (result.inputItems) {
        const InputReading::Outcome reading = InputReading::read(*result.inputItems);
        for (int k = 0; k < InputReading::OutputCount; ++k) {
            const int entry = InputReading::FirstOutputEntry + k;
            check(reading.outputOn[std::size_t(k)] ==
                      (entry < result.inputItems->size() && result.inputItems->at(entry) == "1"),
                  "reading: output mark");
        }
    }
    if (result.numberItems)
        check(ReplyScanner::decodeItems(*result.numberItems).size() == result.numberItems->size(),
              "number list: entries");

    // The pieces on their own, on the raw input as well. The GPRS split keeps every middle
    // byte but quotes and commas, and each comma makes one more part.
    const QList<QByteArray> parts = ReplyScanner::splitGprs(console);
    const QByteArrayView middle =
        size > 2 ? console.sliced(1, console.size() - 2) : QByteArrayView();
    const qsizetype commas = middle.count(',');
    qsizetype kept = 0;
    for (const QByteArray &part : parts)
        kept += part.size();
    check(parts.size() == commas + 1 && kept == middle.size() - commas - middle.count('"'),
          "GPRS split");
    Settings settings;
    settings.assign(SettingsField::HTTPURL, console);
    settings.assign(SettingsField::GPRSAPN, settings.view(SettingsField::HTTPURL));
    check(settings.view(SettingsField::HTTPURL) == console.first(std::min<qsizetype>(size, 200)),
          "HTTPURL truncation");
    check(settings.view(SettingsField::GPRSAPN) == console.first(std::min<qsizetype>(size, 30)),
          "GPRSAPN truncation");
    (void)settings.text(SettingsField::HTTPURL);
    return 0;
}
