// SPDX-License-Identifier: EUPL-1.2
#include "pdf_reading.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tributello::cupstest {
namespace {

// Runs the poppler tools as child processes and turns their text output, or the image they render,
// into lines, a page count, font names and a box in pixels. Run serves all four readers: it hands
// back standard output alone and throws with the standard error text when a tool cannot start,
// takes over a minute or exits with a code other than 0. Each call reads the PDF afresh.
QByteArray Run(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error((program + u' ' + args.join(u' ')).toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    }
    return process.readAllStandardOutput();
}

// The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;" first
// would turn it into "<".
QString Unescape(QString text) {
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

}  // namespace

QList<PdfLine> ReadLines(const QString &pdf, int page) {
    const QString number = QString::number(page);
    const QString html = QString::fromUtf8(
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                          QStringLiteral("-l"), number, pdf, QStringLiteral("-")}));
    // Group 3, xMax, is matched but not kept. The text group can stop at the first "<" because the
    // tool escapes that character inside words.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    struct Word {
        double xMin, yMin, yMax;
        QString text;
    };
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(4).toDouble(),
                      Unescape(m.captured(5))});
    }
    // Tops within 0.01 point count as one row, ordered by xMin; the loop below relies on this, as
    // it compares a word with the last line only.
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return a.yMin < b.yMin - 0.01 || (std::abs(a.yMin - b.yMin) <= 0.01 && a.xMin < b.xMin);
    });
    QList<PdfLine> lines;
    for (const Word &w : words) {
        // A line keeps the yMin of its first word, so small differences do not add up: tops
        // 10.000, 10.008 and 10.016 give two lines.
        if (!lines.isEmpty() && std::abs(lines.last().yMin - w.yMin) <= 0.01) {
            lines.last().text += u' ' + w.text;
        } else {
            lines.append({w.text, w.xMin, w.yMin, w.yMax - w.yMin});
        }
    }
    return lines;
}

int PageCount(const QString &pdf) {
    const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {pdf}));
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+)$)"),
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(info);
    if (!m.hasMatch()) {
        throw std::runtime_error("pdfinfo shows no page count for " + pdf.toStdString());
    }
    return m.captured(1).toInt();
}

QStringList FontNames(const QString &pdf) {
    const QStringList rows =
        QString::fromUtf8(Run(QStringLiteral("pdffonts"), {pdf})).split(u'\n', Qt::SkipEmptyParts);
    QStringList names;
    for (qsizetype i = 2; i < rows.size(); ++i) {  // after the heading and its rule
        // The prefix of an embedded subset stays in the name; the caller strips it.
        names.append(rows[i].section(u' ', 0, 0, QString::SectionSkipEmpty));
    }
    return names;
}

QRect InkBox(const QString &pdf, int dpi) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder for pdftoppm");
    }
    const QString base = dir.filePath(QStringLiteral("page"));
    // With -singlefile the tool adds no page number, so the image is exactly page.pgm; the folder
    // goes when the function returns.
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"),
         QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), pdf, base});
    const QImage image(base + QStringLiteral(".pgm"));
    if (image.isNull()) {
        throw std::runtime_error("pdftoppm made no readable image of " + pdf.toStdString());
    }
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // Uniting with a null box gives the pixel itself, so a blank page stays null. Dark
                // pixels (10,20) and (12,25) give left 10, top 20, right 12, bottom 25.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace tributello::cupstest
