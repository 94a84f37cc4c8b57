// SPDX-License-Identifier: EUPL-1.2
// The private CUPS server of cups_sandbox.sh, seen from a test program that the sandbox's "run"
// command started: its folders, its jobs, and the commands that change it. Failures throw
// std::runtime_error with what went wrong.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tributello::cupstest {

struct CupsJob {
    int id = 0;
    QString printer;
    QString title;  // the job's name (job-name) as the server keeps it
    bool completed = false;
};

class CupsSandbox {
public:
    // Empty when this process runs inside a sandbox; else why not.
    static QString Missing();

    static QString Dir();
    static QString Queue();  // the PDF queue set as the default printer at the start
    static QString PdfDir();
    // The driver (PPD) the sandbox wrote for a queue.
    static QString DriverFile(const QString &queue);

    // Runs "cups_sandbox.sh ARGS" (add-queue, set-default, clear-default, remove-queue).
    static void Command(const QStringList &args);

    // Every job of the server, finished ones included, by id.
    static QList<CupsJob> Jobs();
    // Waits until no job is pending or printing.
    static void WaitUntilIdle(int seconds = 120);
    // The document of a job as the program handed it over, kept in the server's spool.
    static QString SpoolDocument(int job);
    // The PDF the queue made of a job whose title cups-pdf turned into `title`.
    static QString OutputDocument(int job,
                                  const QString &title = QStringLiteral("untitled_document"));
};

}  // namespace tributello::cupstest
