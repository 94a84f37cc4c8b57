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
// temporary files (standard output to `stdoutPath` instead when it is given). With `program`,
// that program is run instead of the tool.
Outcome RunTool(const std::vector<std::string> &arguments,
                const std::string &stdinPath = "/dev/null", const std::string &stdoutPath = "",
                const std::string &program = "") {
    char outPath[] = "/tmp/tributello-cli-out-XXXXXX";
    char errPath[] = "/tmp/tributello-cli-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    if (!stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    // The command: the tool's path, after the emulator's words in a cross-build.
    std::vector<std::string> copies = {TRIBUTELLO_BATCH_COMMAND};
    if (!program.empty()) {
        copies = {program};
    }
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The child starts in this process's memory (posix_spawn shares it until the exec), and
    // Linux counts that memory's peak towards the child's: the peak is brought down to what this
    // process holds now, the same for every child.
    if (std::FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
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

// The memory bound holds for the plain build only: under AddressSanitizer (built into the tool
// as into this test) the shadow memory and the quarantine of freed blocks take far more.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCapApplies = false;
#else
constexpr bool kMemoryCapApplies = true;
#endif

// A list long enough that `head` goes away before the tool is done; a file of this process's
// own, as other test runs may share the machine.
std::string kBigList;

class Cli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char path[] = "/tmp/tributello-cli-head-XXXXXX";
        const int fd = mkstemp(path);
        kBigList = path;
        std::FILE *file = fdopen(fd, "w");
        std::fputs(
            "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;"
            "percentuale;mesi\n",
            file);
        for (int i = 0; i < 100000; ++i) {
            std::fputs("A;B;C;1000,00;5;7;103,29;100;12\n", file);
        }
        std::fclose(file);
    }
    static void TearDownTestSuite() { std::remove(kBigList.c_str()); }
};

TEST_F(Cli, SampleFileFromAPathAndFromStandardInput) {
    const Outcome fromPath = RunTool({"--separator", ",", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(fromPath.status, 0) << fromPath.err;
    EXPECT_EQ(fromPath.err, std::string("tributello-batch: ") + TRIBUTELLO_SAMPLE_CSV +
                                ": 5 righe lette, 5 accettate, 0 rifiutate; separatore decimale "
                                "\",\"\n");
    EXPECT_NE(fromPath.out.find(";631,71;103,29;315,86;315,86;51,65;ok\n"), std::string::npos);

    const Outcome fromStdin = RunTool({"--decimal=,", "-"}, TRIBUTELLO_SAMPLE_CSV);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, fromPath.out);
    EXPECT_EQ(fromStdin.err,
              "tributello-batch: (standard input): 5 righe lette, 5 accettate, 0 rifiutate; "
              "separatore decimale \",\"\n");

    const Outcome reports = RunTool(
        {"--decimal", ",", "--report", "--date", "2010-03-01", "-j", "3", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(reports.status, 0);
    EXPECT_EQ(reports.out.rfind("--  Tributello   per l'anno  2010  --\n", 0), 0u);
    EXPECT_NE(reports.out.find(" Anno d'imposta...10\n"), std::string::npos);
}

TEST_F(Cli, ExitStatusesAndMessages) {
    const Outcome refused = RunTool({"--decimal", ".", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find(";;;;;rendita: non \u00E8 un numero\n"), std::string::npos);
    // The summary points at the other separator.
    EXPECT_NE(refused.err.find("provare --decimal ,\n"), std::string::npos) << refused.err;

    const Outcome missing = RunTool({"/nonexistent/immobili.csv"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "tributello-batch: /nonexistent/immobili.csv: No such file or directory\n");

    const Outcome usage = RunTool({"--date", "ieri", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err,
              "tributello-batch: --date: data non valida: \"ieri\" (serve AAAA-MM-GG) "
              "(tributello-batch --help per l'uso)\n");

    const Outcome help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Uso: tributello-batch", 0), 0u);
    EXPECT_EQ(RunTool({"-V"}).out, "tributello-batch " TRIBUTELLO_VERSION "\n");
}

// Standard output to a file that takes nothing: every write error ends the run with 2.
TEST_F(Cli, WriteErrorsAreNeverSuccess) {
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"},
          {"--version"},
          {"--separator", ",", TRIBUTELLO_SAMPLE_CSV}}) {
        const Outcome full = RunTool(arguments, "/dev/null", "/dev/full");
        EXPECT_EQ(full.status, 2) << arguments[0];
        EXPECT_NE(full.err.find("errore di scrittura"), std::string::npos) << full.err;
    }
    // A reader that goes away early ends the tool quietly, as for any filter.
    std::string command;
    for (const std::string word : {TRIBUTELLO_BATCH_COMMAND}) {
        command += "'" + word + "' ";
    }
    command += "--decimal , --report " + kBigList + " | head -c 10 >/dev/null";
    EXPECT_EQ(RunTool({"-c", command}, "/dev/null", "", "/bin/sh").err, "");
}

// -o: the output goes to a temporary file beside its name and takes that name only when the
// run ends well; a failed run leaves what stood under the name as it was.
TEST_F(Cli, OutputFileOnlyWhenTheRunSucceeds) {
    char folder[] = "/tmp/tributello-cli-o-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/uscita.csv";
    const Outcome ok = RunTool({"--separator", ",", "-o", target, TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "");
    const std::string written = Slurp(target);
    EXPECT_NE(written.find(";631,71;"), std::string::npos);

    const Outcome broken =
        RunTool({"-o", target, std::string(TRIBUTELLO_FAULTS_DIR) + "/unterminated-quote.csv"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(Slurp(target), written);
    EXPECT_EQ(std::system((std::string("test $(ls -A ") + folder + " | wc -l) -eq 1").c_str()), 0)
        << "a temporary file was left behind";
    std::remove(target.c_str());
    rmdir(folder);
}

// Writes a list of `rows` typical rows with the line end `end`; returns its path.
std::string WriteList(long rows, const char *end) {
    char path[] = "/tmp/tributello-cli-big-XXXXXX";
    const int fd = mkstemp(path);
    std::FILE *file = fdopen(fd, "w");
    std::fprintf(file,
                 "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;"
                 "percentuale;mesi%s",
                 end);
    for (long i = 0; i < rows; ++i) {
        std::fprintf(file, "MARIO;ROSSI;RSSMRA80A01H501U;%ld,%02ld;5;7;103,29;100;12%s",
                     1000 + i % 900, i % 100, end);
    }
    std::fclose(file);
    return path;
}

TEST_F(Cli, MemoryDoesNotGrowWithTheInput) {
    // LF and CR-only line ends, one job and four: 400,000 rows (about 26 MB) in no more memory
    // than 100,000 rows take, give or take a few megabytes (the blocks in flight and the first
    // 2 MiB read ahead for the encoding are there for both).
    for (const char *end : {"\n", "\r"}) {
        const std::string small = WriteList(100000, end), large = WriteList(400000, end);
        for (const char *jobs : {"1", "4"}) {
            const Outcome few =
                RunTool({"--decimal", ",", "-j", jobs, small}, "/dev/null", "/dev/null");
            const Outcome many =
                RunTool({"--decimal", ",", "-j", jobs, large}, "/dev/null", "/dev/null");
            EXPECT_EQ(few.status, 0) << few.err;
            EXPECT_EQ(many.status, 0) << many.err;
            EXPECT_NE(many.err.find("400000 righe lette"), std::string::npos) << many.err;
            EXPECT_GT(few.maxResidentKiB, 0);
            if (kMemoryCapApplies) {
                EXPECT_LT(many.maxResidentKiB, few.maxResidentKiB + 4 * 1024)
                    << (end[0] == '\r' ? "CR" : "LF") << ", " << jobs << " jobs";
            }
        }
        std::remove(small.c_str());
        std::remove(large.c_str());
    }
    // Endless zeros, and a 50 MB line of delimiters: a message, in little memory.
    const Outcome zeros = RunTool({"/dev/zero"}, "/dev/null", "/dev/null");
    EXPECT_EQ(zeros.status, 2);
    EXPECT_NE(zeros.err.find("l'intestazione supera 1 MiB"), std::string::npos) << zeros.err;
    const long baseline = RunTool({"--version"}, "/dev/null", "/dev/null").maxResidentKiB;
    EXPECT_LT(zeros.maxResidentKiB, baseline + 16 * 1024);
    const std::string wide = WriteList(1, "\n");
    {
        std::FILE *file = std::fopen(wide.c_str(), "a");
        const std::string block(1 << 20, ';');
        for (int i = 0; i < 50; ++i) {
            std::fputs(block.c_str(), file);
        }
        std::fputs("\nA;B;C;1;5;7;0;100;12\n", file);
        std::fclose(file);
    }
    const Outcome line = RunTool({"--decimal", ",", wide}, "/dev/null", "/dev/null");
    EXPECT_EQ(line.status, 1);
    EXPECT_NE(line.err.find(":3: la riga supera 1 MiB\n"), std::string::npos) << line.err;
    EXPECT_NE(line.err.find("3 righe lette, 2 accettate, 1 rifiutata"), std::string::npos);
    EXPECT_LT(line.maxResidentKiB, baseline + 16 * 1024);
    std::remove(wide.c_str());
}

}  // namespace
