// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: reading the fuzzer's bytes piece by piece, a
// scratch directory in memory, and the check that turns a broken promise
// into a finding.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// A broken promise of the code under test: printed, then abort(), which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] inline void Fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "FUZZ FAULT: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                             \
    do {                                                                                          \
        if (!(condition))                                                                         \
            ::fuzz::Fail("check failed: " #condition, (detail));                                  \
    } while (false)

// The fuzzer's bytes, taken from the front: single choices first, the rest
// as text or bytes.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // The next byte; 0 once the bytes are used up.
    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    // The next byte as a Latin-1 character.
    QChar character() { return QChar(static_cast<char16_t>(byte())); }
    // One of count choices, by the next byte.
    int choice(int count) { return byte() % count; }
    // The next eight bytes as a double (any bit pattern: NaN, infinities).
    double anyDouble()
    {
        double d = 0;
        const size_t n = std::min(sizeof d, m_size - m_pos);
        std::memcpy(&d, m_data + m_pos, n);
        m_pos += n;
        return d;
    }
    // The next n bytes (fewer at the end).
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - m_pos);
        const QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }
    QByteArray rest() { return bytes(m_size - m_pos); }
    // The rest as UTF-8 text (invalid sequences become U+FFFD).
    QString restAsText() { return QString::fromUtf8(rest()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A directory for the files of one run in the temporary directory (TMPDIR;
// tools/run-fuzz points it at the tmpfs /dev/shm, so that they stay in
// memory); removed at exit.
inline const QString &ScratchDirectory()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/talvero-fuzz-XXXXXX"));
    if (!dir.isValid())
        Fail("no scratch directory", dir.errorString());
    static const QString path = dir.path();
    return path;
}

// Writes bytes to path, replacing the file; a failure is the harness's own.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write scratch file", path);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fuzz
