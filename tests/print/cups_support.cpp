// SPDX-License-Identifier: EUPL-1.2
#include "cups_support.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtGlobal>

#include <cups/cups.h>

#include <algorithm>
#include <stdexcept>

namespace tributello::cupstest {
namespace {

// Gives tests the sandbox's paths, jobs and commands through environment variables, the sandbox
// script and the CUPS client library. Nothing is kept between calls: variables and job lists are
// read anew each time. The two document lookups test once for a file and do not wait, so a test
// prints, calls WaitUntilIdle, takes the id from Jobs and only then asks for the job's files.
QString Variable(const char *name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name) + " is not set: not inside cups_sandbox.sh run");
    }
    return value;
}

// A count of 0 can mean an empty list or a failed request, so the last error decides; not-found
// passes as no jobs. Freeing the list before the check keeps the throw from leaking it.
int ActiveJobs() {
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    if (count < 0 || (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
        throw std::runtime_error(std::string("cannot list jobs: ") + cupsLastErrorString());
    }
    return count;
}

}  // namespace

// Names the first variable that is unset or empty. CUPS_SERVER is read by the CUPS library itself,
// not by the methods below.
QString CupsSandbox::Missing() {
    for (const char *name :
         {"CUPS_SERVER", "TRIBUTELLO_CUPS_DIR", "TRIBUTELLO_CUPS_QUEUE", "TRIBUTELLO_CUPS_PDF_DIR",
          "TRIBUTELLO_CUPS_SPOOL_DIR", "TRIBUTELLO_CUPS_SANDBOX"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            return QStringLiteral(
                       "%1 is not set: run the test under tests/print/cups_sandbox.sh "
                       "run -- TEST")
                .arg(QLatin1String(name));
        }
    }
    return {};
}

QString CupsSandbox::Dir() {
    return Variable("TRIBUTELLO_CUPS_DIR");
}
QString CupsSandbox::Queue() {
    return Variable("TRIBUTELLO_CUPS_QUEUE");
}
QString CupsSandbox::PdfDir() {
    return Variable("TRIBUTELLO_CUPS_PDF_DIR");
}

QString CupsSandbox::DriverFile(const QString &queue) {
    return Dir() + QStringLiteral("/driver-") + queue + QStringLiteral(".ppd");
}

void CupsSandbox::Command(const QStringList &args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Variable("TRIBUTELLO_CUPS_SANDBOX"), args);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("cups_sandbox.sh " + args.join(u' ').toStdString() +
                                 " failed: " + process.readAll().toStdString());
    }
}

QList<CupsJob> CupsSandbox::Jobs() {
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        throw std::runtime_error(std::string("cannot list jobs: ") + cupsLastErrorString());
    }
    QList<CupsJob> list;
    for (int i = 0; i < count; ++i) {
        // Copies the strings, since cupsFreeJobs releases them below. A canceled or aborted job is
        // listed too, with completed false.
        list.append({jobs[i].id, QString::fromUtf8(jobs[i].dest), QString::fromUtf8(jobs[i].title),
                     jobs[i].state == IPP_JSTATE_COMPLETED});
    }
    cupsFreeJobs(count, jobs);
    std::sort(list.begin(), list.end(),
              [](const CupsJob &a, const CupsJob &b) { return a.id < b.id; });
    return list;
}

// The deadline counts only while jobs are active, so an idle server passes even with 0 seconds. A
// held job is active for CUPS and can run into the limit.
void CupsSandbox::WaitUntilIdle(int seconds) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (ActiveJobs() > 0) {
        if (deadline.hasExpired()) {
            throw std::runtime_error("jobs still not finished after " + std::to_string(seconds) +
                                     " s");
        }
        QThread::msleep(100);
    }
}

QString CupsSandbox::SpoolDocument(int job) {
    // The id is padded to five digits, never cut: job 42 gives d00042-001, its first document.
    const QString path = Variable("TRIBUTELLO_CUPS_SPOOL_DIR") +
                         QStringLiteral("/d%1-001").arg(job, 5, 10, QLatin1Char('0'));
    if (!QFileInfo(path).isFile()) {
        throw std::runtime_error("no document in the spool for job " + std::to_string(job));
    }
    return path;
}

QString CupsSandbox::OutputDocument(int job, const QString &title) {
    // Only the suffix goes through arg, so a %1 in the title would stay: job 12 gives
    // untitled_document-job_12.pdf by default.
    const QString path = PdfDir() + u'/' + title + QStringLiteral("-job_%1.pdf").arg(job);
    if (!QFileInfo(path).isFile()) {
        throw std::runtime_error("the queue made no " + path.toStdString());
    }
    return path;
}

}  // namespace tributello::cupstest
