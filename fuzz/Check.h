#pragma once

#include <QDebug>
#include <QString>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: say which, with the values involved, then
// abort so that libFuzzer keeps the input. `details` are operands joined by <<, so they stand
// unparenthesised.
#define FUZZ_CHECK(condition, details)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            qDebug().noquote() << details; /* NOLINT(bugprone-macro-parentheses) */                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Qt's warnings would drown libFuzzer's output; invariants report for themselves.
inline void silenceQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtDebugMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
        if (type == QtFatalMsg)
            std::abort();
    });
}

} // namespace fuzz
