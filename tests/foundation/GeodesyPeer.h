#pragma once
// Runs PROJ's command-line tools as an independent reference: the input lines are fed on
// stdin and each output line is read back as its numbers.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace nvs::test {

struct PeerResult {
    bool ok = false;
    QString error;
    std::vector<std::vector<double>> rows;
    QStringList lines;  // the output lines as printed
};

inline PeerResult RunPeer(const QString& program, const QStringList& args,
                          const std::string& input) {
    PeerResult result;
    ChildProcess process;
    if (!process.Start(program, args, true)) {
        result.error = program + QStringLiteral(" did not start");
        return result;
    }
    process.Write(QByteArray(input.data(), static_cast<qsizetype>(input.size())));
    process.CloseInput();
    if (!process.WaitForExit(60000)) {
        process.Stop(0);
        result.error = program + QStringLiteral(" did not finish");
        return result;
    }
    const QString err = QString::fromLocal8Bit(process.TakeError());
    if (process.ExitCode() != 0) {
        result.error = program + QStringLiteral(" failed: ") + err;
        return result;
    }
    const QString out = QString::fromLocal8Bit(process.TakeOutput());
    result.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : result.lines) {
        if (line.startsWith(QLatin1Char('#'))) continue;
        std::vector<double> numbers;
        for (const QString& field :
             line.split(QRegularExpression(QStringLiteral("[\\s<>\\[\\]]+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            const double v = field.toDouble(&ok);
            if (ok) numbers.push_back(v);
        }
        result.rows.push_back(std::move(numbers));
    }
    result.ok = true;
    return result;
}

// cct with a PROJ string split into its arguments; `decimals` output decimals.
inline PeerResult RunCct(const QString& projString, const std::string& input, int decimals = 9,
                         bool inverse = false) {
    QStringList args{QStringLiteral("-d"), QString::number(decimals)};
    if (inverse) args << QStringLiteral("-I");
    args << projString.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return RunPeer(QStringLiteral("cct"), args, input);
}

}  // namespace nvs::test
