// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: any bytes as a profile file. Reading must not crash; it gives a profile or
// a reason, never both nor neither; and a profile it accepts is written and read back as the
// same profile, every byte of every value kept, whether stored as text or as hex.

#include "profiles/profilefile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_profilefile: %s\n", what);
        std::abort();
    }
}

// The time is written to the second, in UTC.
QString savedAsWritten(const Profile &profile)
{
    return profile.saved.isValid() ? profile.saved.toUTC().toString(Qt::ISODate) : QString();
}

bool sameProfile(const Profile &a, const Profile &b)
{
    return a.settings == b.settings && a.numbers == b.numbers &&
           savedAsWritten(a) == savedAsWritten(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileFile::ReadResult read = ProfileFile::read(bytes);
    check(read.profile.has_value() == read.errorText.isEmpty(), "a profile or a reason");
    if (read.profile) {
        const QByteArray written = ProfileFile::write(*read.profile);
        const ProfileFile::ReadResult again = ProfileFile::read(written);
        check(again.profile.has_value(), "a written profile is read back");
        check(sameProfile(*again.profile, *read.profile), "the profile read back is the same");
        check(ProfileFile::write(*again.profile) == written, "written twice, the same bytes");
    }

    // Any bytes as one value: encoded and decoded, they come back exactly.
    const QByteArray value(bytes.data(), bytes.size());
    const std::optional<QByteArray> decoded =
        ProfileFile::decodeValue(ProfileFile::encodeValue(value));
    check(decoded && *decoded == value, "a value comes back byte for byte");
    return 0;
}
