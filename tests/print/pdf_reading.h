// SPDX-License-Identifier: EUPL-1.2
// What a PDF page holds, read with poppler-utils (pdftotext -bbox, pdfinfo, pdffonts, pdftoppm):
// independent of Qt, which wrote the pages under test. Failures throw std::runtime_error.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tributello::cupstest {

// One line of text of the first page: its words joined by one blank, in points from the page's
// top-left corner. xMin is where the first word starts; yMin and height come from the font's
// ascent and descent as the PDF states them.
struct PdfLine {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double height = 0;
};

// The lines of a page (the first unless told), top to bottom; words on the same baseline form a
// line.
QList<PdfLine> ReadLines(const QString &pdf, int page = 1);
int PageCount(const QString &pdf);
QStringList FontNames(const QString &pdf);
// The box around every dark pixel of the first page rendered at `dpi` (null when blank).
QRect InkBox(const QString &pdf, int dpi);

}  // namespace tributello::cupstest
