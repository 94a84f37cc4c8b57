// SPDX-License-Identifier: EUPL-1.2
// The batch tool as a program: its arguments, files, exit statuses and memory use.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    long maxResidentKiB = 0;
};

std::string Slurp(const std::string &path) {
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
            text.append(block, n);
        }
        std::fclose(f);
    }
    return text;
}

// Runs the tool with the given arguments, standard input from `stdinPath`, outputs captured in
// temporary files (standard output to /dev/null when `discardOutput`).
Outcome RunTool(const std::vector<std::string> &arguments,
                const std::string &stdinPath = "/dev/null", bool discardOutput = false) {
    char outPath[] = "/tmp/tributello-cli-out-XXXXXX";
    char errPath[] = "/tmp/tributello-cli-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    if (discardOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    // The command: the tool's path, after the emulator's words in a cross-build.
    std::vector<std::string> copies = {TRIBUTELLO_BATCH_COMMAND};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Outcome outcome;
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = Slurp(outPath);
    outcome.err = Slurp(errPath);
    outcome.maxResidentKiB = usage.ru_maxrss;
    std::remove(outPath);
    std::remove(errPath);
    return outcome;
}

TEST(Cli, SampleFileFromAPathAndFromStandardInput) {
    const Outcome fromPath = RunTool({"--separator", ",", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(fromPath.status, 0) << fromPath.err;
    EXPECT_EQ(fromPath.err, "");
    EXPECT_NE(fromPath.out.find(";631,71;103,29;315,86;315,86;51,65;ok\n"), std::string::npos);

    const Outcome fromStdin = RunTool({"--separator", ",", "-"}, TRIBUTELLO_SAMPLE_CSV);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, fromPath.out);

    const Outcome reports =
        RunTool({"--separator", ",", "--report", "--date", "2010-03-01", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(reports.status, 0);
    EXPECT_EQ(reports.out.rfind("--  Tributello   per l'anno  2010  --\n", 0), 0u);
    EXPECT_NE(reports.out.find(" Anno d'imposta...10\n"), std::string::npos);
}

TEST(Cli, ExitStatuses) {
    // With a full stop as separator the sample's "1000,00" is no number: every row refused.
    const Outcome refused = RunTool({"--separator", ".", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find(";;;;;rendita: non \u00E8 un numero\n"), std::string::npos);

    const Outcome missing = RunTool({"/nonexistent/immobili.csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "tributello-batch: /nonexistent/immobili.csv: No such file or directory\n");

    const Outcome usage = RunTool({"--date", "ieri", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("data non valida: ieri"), std::string::npos);

    const Outcome help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Uso: tributello-batch", 0), 0u);
}

// The memory cap holds for the plain build only: under AddressSanitizer (built into the tool as
// into this test) the shadow memory and the quarantine of freed blocks take far more.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCapApplies = false;
#else
constexpr bool kMemoryCapApplies = true;
#endif

// Runs the tool on a generated list of `rows` typical rows, output discarded.
Outcome RunOnRows(int rows) {
    char path[] = "/tmp/tributello-cli-big-XXXXXX";
    const int fd = mkstemp(path);
    std::FILE *file = fdopen(fd, "w");
    std::fputs(
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;"
        "percentuale;mesi\n",
        file);
    for (int i = 0; i < rows; ++i) {
        std::fprintf(file, "MARIO;ROSSI;RSSMRA80A01H501U;%d,%02d;5;7;103,29;100;12\n",
                     1000 + i % 900, i % 100);
    }
    std::fclose(file);
    const Outcome o = RunTool({"--separator", ",", path}, "/dev/null", true);
    std::remove(path);
    return o;
}

TEST(Cli, MemoryDoesNotGrowWithTheNumberOfRows) {
    // 400,000 rows (about 26 MB) must run in a few megabytes more than one row does (the
    // program's own footprint, about 9 MB, or more under an emulator).
    const Outcome one = RunOnRows(1);
    const Outcome many = RunOnRows(400000);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_GT(one.maxResidentKiB, 0);
    if (kMemoryCapApplies) {
        EXPECT_LT(many.maxResidentKiB, one.maxResidentKiB + 8 * 1024);
    }
}

}  // namespace
