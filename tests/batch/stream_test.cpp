// SPDX-License-Identifier: EUPL-1.2
// The input as it comes: a reader blocked on an open input is woken when the run must end.
#include "batch.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#include <csignal>
#endif

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "batch_support.h"
#include "stream.h"

namespace tributello::batch {
namespace {
// A pipe's two ends, as descriptors.
bool MakePipe(int (&ends)[2]) {
#ifdef _WIN32
    return _pipe(ends, 1 << 16, _O_BINARY) == 0;
#else
    return pipe(ends) == 0;
#endif
}

// The output a pipe whose reader went away, the input a pipe that stays open: the run ends at
// the write error, its reader woken from the read that waits for more, with every job.
TEST(Batch, AWriteErrorEndsTheRunWhileTheInputStaysOpen) {
#ifndef _WIN32
    const auto previous = std::signal(SIGPIPE, SIG_IGN);  // EPIPE instead
#endif
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        int input[2], output[2];
        ASSERT_TRUE(MakePipe(input));
        ASSERT_TRUE(MakePipe(output));
        close(output[0]);
        const std::string rows = kHeader + "A;B;C;1000,50;5;7;103,29;100;12\n";
        ASSERT_EQ(write(input[1], rows.data(), static_cast<unsigned>(rows.size())),
                  static_cast<int>(rows.size()));
        std::FILE *in = fdopen(input[0], "rb");
        std::FILE *out = fdopen(output[1], "wb");
        std::FILE *err = TemporaryFile();
        Options options;
        options.separator = ',';
        options.jobs = jobs;
        FileInput list(in);
        auto run = std::async(std::launch::async,
                              [&] { return batch::Run(options, list, "-", out, err); });
        const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        close(input[1]);  // lets a run that did not end see the end of its input
        EXPECT_TRUE(ended) << "still reading 10 s after the write error";
        EXPECT_EQ(run.get(), kFailed);
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
    }
#ifndef _WIN32
    std::signal(SIGPIPE, previous);
#endif
}

}  // namespace
}  // namespace tributello::batch
