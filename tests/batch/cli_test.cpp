// SPDX-License-Identifier: EUPL-1.2
// The batch tool as a program: its arguments, files, exit statuses and memory use.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch_support.h"

extern char **environ;

namespace {

using tributello::batch::Slurp;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    long maxResidentKiB = 0;
};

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

// Starts the tool with `arguments`, `actions` and `attributes` (none where null); its process.
pid_t SpawnTool(const std::vector<std::string> &arguments,
                const posix_spawn_file_actions_t *actions,
                const posix_spawnattr_t *attributes = nullptr) {
    std::vector<std::string> words = {TRIBUTELLO_BATCH_COMMAND};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], actions, attributes, argv.data(), environ), 0);
    return pid;
}

// The memory bound holds for the plain build only: under AddressSanitizer (built into the tool
// as into this test) the shadow memory and the quarantine of freed blocks take far more, and
// under ThreadSanitizer the shadow of every thread's memory is several times what it touches.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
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

// A folder of this test's own, removed with what it holds.
class Folder {
public:
    Folder() {
        char path[] = "/tmp/tributello-cli-targets-XXXXXX";
        path_ = mkdtemp(path);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &Path() const { return path_; }
    // The names in the folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    std::string path_;
};

void Write(const std::string &path, const std::string &text) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

struct stat StatusOf(const std::string &path, bool follow = true) {
    struct stat status {};
    EXPECT_EQ(follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Whether this build's tool has --pdf, as the build says (the printing code is built with the
// window); the tool's usage must agree.
constexpr bool kHasPdf = TRIBUTELLO_BATCH_PDF != 0;

TEST_F(Cli, PdfOptionAsTheBuildSays) {
    EXPECT_EQ(RunTool({"--help"}).out.find("--pdf") != std::string::npos, kHasPdf);
}

// Devices, a FIFO and standard output are written where they are, never replaced by a file;
// a write error there is an error. The devices are made here (mknod needs root, as the printing
// tests do), so that no fault can replace the system's own.
TEST_F(Cli, TargetsThatAreNotRegularFilesAreWrittenInPlace) {
    const Folder folder;
    const std::string full = folder / "full", null = folder / "null", fifo = folder / "fifo",
                      out = folder / "stdout";
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod needs root";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", out.c_str()), 0);
    const std::vector<std::string> sample = {"--decimal", ",", TRIBUTELLO_SAMPLE_CSV};
    const std::string csv = RunTool(sample).out;

    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), sample.begin(), sample.end());
        return arguments;
    };
    const Outcome toNull = RunTool(with({"-o", null}));
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    const Outcome toFull = RunTool(with({"-o", full}));
    EXPECT_EQ(toFull.status, 2);
    EXPECT_NE(toFull.err.find("No space left on device"), std::string::npos) << toFull.err;
    const Outcome toStdout = RunTool(with({"-o", out}));
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, csv);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // the sample fits the pipe
    ASSERT_GE(reader, 0);
    const Outcome toFifo = RunTool(with({"-o", fifo}));
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    std::string piped(1 << 16, '\0');
    piped.resize(
        static_cast<std::size_t>(std::max<ssize_t>(read(reader, piped.data(), piped.size()), 0)));
    close(reader);
    EXPECT_EQ(piped, csv);
    if (kHasPdf) {
        const Outcome pdfToFull =
            RunTool(with({"--report", "--pdf", full}), "/dev/null", "/dev/null");
        EXPECT_EQ(pdfToFull.status, 2) << pdfToFull.err;
    }
    EXPECT_TRUE(S_ISCHR(StatusOf(full).st_mode));
    EXPECT_TRUE(S_ISCHR(StatusOf(null).st_mode));
    EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
    EXPECT_TRUE(S_ISLNK(StatusOf(out, false).st_mode));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"fifo", "full", "null", "stdout"}));
}

// An existing file keeps its mode, owner and group; through a link, the file it names is
// replaced and the link stays; a file without any write permission is refused, also as root.
TEST_F(Cli, ExistingTargetsKeepWhatTheyWere) {
    const Folder folder;
    const std::vector<std::string> sample = {"--decimal", ",", TRIBUTELLO_SAMPLE_CSV};
    const std::string csv = RunTool(sample).out;
    auto onto = [&](const std::string &target) {
        std::vector<std::string> arguments = {"-o", target};
        arguments.insert(arguments.end(), sample.begin(), sample.end());
        return RunTool(arguments);
    };
    const std::string secret = folder / "codici.csv";
    Write(secret, "old\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(chown(secret.c_str(), 1234, 5678), 0) << "chown needs root";
    EXPECT_EQ(onto(secret).status, 0);
    EXPECT_EQ(Slurp(secret), csv);
    const struct stat kept = StatusOf(secret);
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(kept.st_uid, 1234u);
    EXPECT_EQ(kept.st_gid, 5678u);

    const std::string readOnly = folder / "sola-lettura.csv";
    Write(readOnly, "old\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const Outcome refused = onto(readOnly);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("sola-lettura.csv: il file \u00E8 di sola lettura"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Slurp(readOnly), "old\n");

    // Links, relative and absolute, and one to a file not yet there.
    const std::string named = folder / "vero.csv", link = folder / "collegamento.csv",
                      chain = folder / "catena.csv", dangling = folder / "nuovo.csv";
    Write(named, "old\n");
    ASSERT_EQ(symlink("vero.csv", link.c_str()), 0);
    ASSERT_EQ(symlink(link.c_str(), chain.c_str()), 0);
    ASSERT_EQ(symlink("creato.csv", dangling.c_str()), 0);
    EXPECT_EQ(onto(chain).status, 0);
    EXPECT_EQ(onto(dangling).status, 0);
    EXPECT_EQ(Slurp(named), csv);
    EXPECT_EQ(Slurp(folder / "creato.csv"), csv);
    for (const std::string &name : {link, chain, dangling}) {
        EXPECT_TRUE(S_ISLNK(StatusOf(name, false).st_mode)) << name;
    }

    // A file of two names: both have the output.
    const std::string first = folder / "primo.csv", second = folder / "secondo.csv";
    Write(first, "old\n");
    ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(onto(first).status, 0);
    EXPECT_EQ(Slurp(second), csv);
    EXPECT_EQ(StatusOf(first).st_ino, StatusOf(second).st_ino);

    // Run as another user (nobody): a file of a third user that this one may write stays that
    // user's; a file this one may not write is refused. The tool and the list are copied here,
    // where nobody may read them wherever the build is.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    std::vector<std::string> command = {TRIBUTELLO_BATCH_COMMAND};
    std::filesystem::copy_file(command.back(), folder / "tributello-batch");
    command.back() = folder / "tributello-batch";
    std::filesystem::copy_file(TRIBUTELLO_SAMPLE_CSV, folder / "immobili.csv");
    const std::string shared = folder / "condiviso.csv", others = folder / "altrui.csv";
    Write(shared, "old\n");
    Write(others, "old\n");
    ASSERT_EQ(chown(shared.c_str(), 1234, 65534), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0664), 0);
    auto asNobody = [&](const std::string &target) {
        std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        arguments.insert(arguments.end(),
                         {"--decimal", ",", "-o", target, folder / "immobili.csv"});
        return RunTool(arguments, "/dev/null", "", "/usr/bin/setpriv");
    };
    const Outcome sharedRun = asNobody(shared);
    EXPECT_EQ(sharedRun.status, 0) << sharedRun.err;
    EXPECT_EQ(Slurp(shared), csv);
    EXPECT_EQ(StatusOf(shared).st_uid, 1234u);
    EXPECT_EQ(StatusOf(shared).st_mode & 07777, 0664u);
    EXPECT_EQ(asNobody(others).status, 2);
    EXPECT_EQ(Slurp(others), "old\n");
    // A file this one may write, in a folder where it may make no temporary file: refused before
    // the list is read, with the cause.
    const std::string closed = folder / "chiusa", inside = folder / "chiusa/dentro.csv";
    ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
    Write(inside, "old\n");
    ASSERT_EQ(chmod(inside.c_str(), 0666), 0);
    const Outcome inClosed = asNobody(inside);
    EXPECT_EQ(inClosed.status, 2);
    EXPECT_EQ(inClosed.err, "tributello-batch: " + inside +
                                ": nella sua cartella non si pu\u00F2 scrivere (Permission "
                                "denied): non c'\u00E8 posto per il file temporaneo\n");
    EXPECT_EQ(Slurp(inside), "old\n");

    // A new file: the permissions of a new file under the umask.
    const mode_t mask = umask(027);
    const Outcome created = onto(folder / "creato-ora.csv");
    umask(mask);
    EXPECT_EQ(created.status, 0);
    EXPECT_EQ(StatusOf(folder / "creato-ora.csv").st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{
                  "codici.csv", "sola-lettura.csv", "vero.csv", "collegamento.csv", "catena.csv",
                  "nuovo.csv", "creato.csv", "primo.csv", "secondo.csv", "condiviso.csv",
                  "altrui.csv", "tributello-batch", "immobili.csv", "creato-ora.csv", "chiusa"}));
}

#if TRIBUTELLO_BATCH_PDF
// -o and --pdf: both are put in place only when both were written, a temporary file never
// stays, and one file named twice is a usage error.
TEST_F(Cli, TwoOutputsTogetherOrNotAtAll) {
    const Folder folder;
    const std::string keep = folder / "tieni.csv", pdf = folder / "p.pdf",
                      dir = folder / "cartella";
    Write(keep, "old\n");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mknod((folder / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(symlink("tieni.csv", (folder / "altro-nome.csv").c_str()), 0);
    const std::vector<std::vector<std::string>> failing = {
        {"--pdf", dir, "-o", keep},
        {"--pdf", pdf, "-o", dir},
        {"--pdf", folder / "full", "-o", keep},
    };
    for (std::vector<std::string> arguments : failing) {
        arguments.insert(arguments.end(), {"--decimal", ",", TRIBUTELLO_SAMPLE_CSV});
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments[1] << " " << arguments[3];
        EXPECT_EQ(Slurp(keep), "old\n") << arguments[1];
        EXPECT_EQ(folder.Names(),
                  (std::set<std::string>{"altro-nome.csv", "cartella", "full", "tieni.csv"}))
            << arguments[1] << " " << arguments[3];
    }
    // The same file by one name, by a path through ".", through a link; a file not yet there.
    const std::vector<std::pair<std::string, std::string>> twice = {
        {keep, keep},
        {keep, folder / "./tieni.csv"},
        {folder / "altro-nome.csv", keep},
        {pdf, pdf},
    };
    for (const auto &[output, samePdf] : twice) {
        const Outcome clash =
            RunTool({"-o", output, "--pdf", samePdf, "--decimal", ",", TRIBUTELLO_SAMPLE_CSV});
        EXPECT_EQ(clash.status, 2) << output << " " << samePdf;
        EXPECT_NE(clash.err.find("sono lo stesso file"), std::string::npos) << clash.err;
        EXPECT_NE(clash.err.find("--help"), std::string::npos) << clash.err;
        EXPECT_EQ(Slurp(keep), "old\n") << samePdf;
    }
    // Standard output by a link of this folder's, as /dev/stdout is one: the system's own stays
    // out of reach of a fault.
    ASSERT_EQ(symlink("/proc/self/fd/1", (folder / "stdout").c_str()), 0);
    const Outcome toStdout =
        RunTool({"--pdf", folder / "stdout", "--decimal", ",", TRIBUTELLO_SAMPLE_CSV});
    EXPECT_EQ(toStdout.status, 2);
    EXPECT_EQ(toStdout.out, "");
    EXPECT_NE(toStdout.err.find("\u00E8 lo standard output"), std::string::npos) << toStdout.err;
    EXPECT_TRUE(S_ISLNK(StatusOf(folder / "stdout", false).st_mode));
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"altro-nome.csv", "cartella", "full", "stdout", "tieni.csv"}));
}

// A run that accepts no row writes no PDF: no blank page, and what stood under the name stays.
TEST_F(Cli, NoPdfWithoutAnAcceptedRow) {
    const Folder folder;
    const std::string header =
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n";
    Write(folder / "vuoto.csv", header);
    Write(folder / "rifiutate.csv", header + ";SENZA;NOME;1000;5;7;0;100;12\n");
    Write(folder / "vecchio.pdf", "old\n");
    for (const auto &[list, status] :
         {std::pair<std::string, int>{"vuoto.csv", 0}, {"rifiutate.csv", 1}}) {
        for (const std::string pdf : {"nuovo.pdf", "vecchio.pdf"}) {
            const Outcome outcome =
                RunTool({"--decimal", ",", "--pdf", folder / pdf, folder / list});
            EXPECT_EQ(outcome.status, status) << list;
            EXPECT_NE(outcome.err.find(pdf + ": nessuna riga accettata, il PDF non \u00E8 stato "
                                             "scritto\n"),
                      std::string::npos)
                << outcome.err;
        }
    }
    EXPECT_EQ(Slurp(folder / "vecchio.pdf"), "old\n");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"vuoto.csv", "rifiutate.csv", "vecchio.pdf"}));
}
#endif

// A signal that ends a run with -o (and --pdf, where the build has it) leaves the targets as
// they were and no temporary file beside them; the program ends by that signal. The list comes
// through a pipe kept open, so that the run is still reading when the signal comes.
TEST_F(Cli, SignalsRemoveTheTemporaryFiles) {
    const Folder folder;
    const std::string target = folder / "uscita.csv", pdf = folder / "uscita.pdf";
    Write(target, "old\n");
    Write(pdf, "old\n");
    // A tool that ends early must fail the test, not end it by SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::pair<int, bool>> runs = {
        {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGPIPE, false}};
    if (kHasPdf) {
        runs.push_back({SIGTERM, true});
    }
    for (const auto &[signal, withPdf] : runs) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (withPdf ? ", with --pdf" : ""));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);  // none ignored, as from a terminal
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> arguments = {"--decimal", ",", "-o", target};
        if (withPdf) {
            arguments.insert(arguments.end(), {"--pdf", pdf});
        }
        const pid_t pid = SpawnTool(arguments, &actions, &attributes);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(pipeEnds[0]);
        // With --pdf, a page a row: a few rows keep the run going as long (the input stays open)
        // without drawing 10^5 pages, which takes minutes under the sanitizers.
        std::string rows = Slurp(kBigList);
        if (withPdf) {
            rows.resize(rows.find('\n') + 1 + 50 * (rows.size() - rows.find('\n') - 1) / 100000);
        }
        EXPECT_EQ(write(pipeEnds[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
        // Until the temporary files are there, and a little more for the rows to be written.
        const std::size_t names = withPdf ? 4 : 3;
        for (int wait = 0; wait < 1000 && folder.Names().size() < names; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(folder.Names().size(), names) << "no temporary file";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        close(pipeEnds[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(folder.Names(), (std::set<std::string>{"uscita.csv", "uscita.pdf"}));
        EXPECT_EQ(Slurp(target), "old\n");
        EXPECT_EQ(Slurp(pdf), "old\n");
    }
    std::signal(SIGPIPE, previous);
}

// A 1 MiB tmpfs of this test's own (mounting needs root, as CI has), for runs that could grow a
// file without end: nothing they write reaches the machine's disk.
class SmallDisk {
public:
    SmallDisk() {
        if (mounted_ = mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, "size=1m") == 0;
            !mounted_) {
            ADD_FAILURE() << "mounting a tmpfs needs root: " << strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            umount2(folder_.Path().c_str(), MNT_DETACH);
        }
    }
    std::string operator/(const std::string &name) const { return folder_ / name; }
    bool Mounted() const { return mounted_; }

private:
    Folder folder_;
    bool mounted_ = false;
};

// Runs the tool with `arguments` and the file actions that `redirect` adds, killing it after 10
// seconds: its exit status (-1 when killed or ended by a signal) and its messages (when they go
// to `errPath`).
int RunWithin10Seconds(const std::vector<std::string> &arguments,
                       const std::function<void(posix_spawn_file_actions_t &)> &redirect) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    redirect(actions);
    const pid_t pid = SpawnTool(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running after 10 s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A run that would write into its own list as it reads it is refused before reading, by any
// name of the list: standard output or error onto it, a FIFO both list and -o, --pdf naming it.
// -o naming the list as a regular file is not such a run: the list is read whole before the
// file is replaced.
TEST_F(Cli, AListThatIsAlsoAnOutputIsRefused) {
    const SmallDisk disk;
    ASSERT_TRUE(disk.Mounted());
    const std::string list = disk / "elenco.csv", fifo = disk / "fifo", err = disk / "err";
    const std::string listBytes = Slurp(TRIBUTELLO_SAMPLE_CSV);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(symlink("elenco.csv", (disk / "altro-nome.csv").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/0", (disk / "stdin").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", (disk / "stdout").c_str()), 0);
    using Actions = posix_spawn_file_actions_t;
    const auto append = [&](Actions &a, int fd) {
        posix_spawn_file_actions_addopen(&a, fd, list.c_str(), O_WRONLY | O_APPEND, 0);
    };
    const auto messages = [&](Actions &a) {
        posix_spawn_file_actions_addopen(&a, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        std::function<void(Actions &)> redirect;
        const char *clash;
    };
    std::vector<Case> cases = {
        {">> list", {list}, [&](Actions &a) { append(a, 1), messages(a); }, "lo standard output"},
        {"1<> list",
         {list},
         [&](Actions &a) {
             posix_spawn_file_actions_addopen(&a, 1, list.c_str(), O_RDWR, 0);
             messages(a);
         },
         "lo standard output"},
        {"2>> list", {list}, [&](Actions &a) { append(a, 2); }, "lo standard error"},
        {"-o stdout >> list",
         {"-o", disk / "stdout", disk / "altro-nome.csv"},
         [&](Actions &a) { append(a, 1), messages(a); },
         "--output"},
        {"-o stdin, a FIFO",
         {"-o", disk / "stdin", "-"},
         [&](Actions &a) {
             posix_spawn_file_actions_addopen(&a, 0, fifo.c_str(), O_RDWR, 0);
             messages(a);
         },
         "--output"},
        {"-o fifo fifo", {"-o", fifo, fifo}, messages, "--output"},
    };
    if (kHasPdf) {
        cases.push_back(
            {"--pdf list", {"--pdf", disk / "altro-nome.csv", list}, messages, "--pdf"});
        cases.push_back({"--pdf list < list",
                         {"--pdf", list, "-"},
                         [&](Actions &a) {
                             posix_spawn_file_actions_addopen(&a, 0, list.c_str(), O_RDONLY, 0);
                             messages(a);
                         },
                         "--pdf"});
    }
    for (Case &test : cases) {
        SCOPED_TRACE(test.what);
        Write(list, listBytes);
        std::vector<std::string> arguments = {"--decimal", ","};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        EXPECT_EQ(RunWithin10Seconds(arguments, test.redirect), 2);
        const std::string told = Slurp(err.c_str()) + Slurp(list).substr(listBytes.size());
        EXPECT_NE(told.find(std::string(": l'elenco \u00E8 anche il file d'uscita (") + test.clash +
                            "): non viene letto\n"),
                  std::string::npos)
            << told;
        EXPECT_EQ(told.find("righe lette"), std::string::npos) << told;
        EXPECT_EQ(Slurp(list).substr(0, listBytes.size()), listBytes);
    }
    Write(list, listBytes);
    const Outcome ontoItself = RunTool({"--decimal", ",", "-o", list, list});
    EXPECT_EQ(ontoItself.status, 0) << ontoItself.err;
    EXPECT_EQ(Slurp(list), RunTool({"--decimal", ",", TRIBUTELLO_SAMPLE_CSV}).out);
}

// A closed standard stream is given the null device: neither the messages nor the CSV go into
// a file opened later under its number.
TEST_F(Cli, ClosedStandardStreamsTakeNoFile) {
    const Folder folder;
    const std::string list = folder / "elenco.csv", csv = folder / "uscita.csv",
                      pdf = folder / "uscita.pdf";
    Write(list, Slurp(TRIBUTELLO_SAMPLE_CSV) + "A;B;C;x;5;7;0;100;12;\n");
    const auto closing = [&](int fd) {
        return [&list, fd](posix_spawn_file_actions_t &a) {
            posix_spawn_file_actions_addopen(&a, 0, list.c_str(), O_RDONLY, 0);
            posix_spawn_file_actions_addclose(&a, fd);
            for (const int other : {1, 2}) {
                if (other != fd) {
                    posix_spawn_file_actions_addopen(&a, other, "/dev/null", O_WRONLY, 0);
                }
            }
        };
    };
    EXPECT_EQ(RunWithin10Seconds({"--decimal", ",", "-o", csv, "-"}, closing(2)), 1);
    EXPECT_NE(Slurp(csv).find(";rendita: non \u00E8 un numero\n"), std::string::npos);
    EXPECT_EQ(Slurp(csv).find("tributello-batch:"), std::string::npos) << Slurp(csv);
    if (kHasPdf) {
        EXPECT_EQ(RunWithin10Seconds({"--decimal", ",", "--pdf", pdf, "-"}, closing(1)), 1);
        EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u);
        EXPECT_EQ(Slurp(pdf).find("nome;cognome"), std::string::npos);
    }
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
    // than 100,000 rows take, give or take a few megabytes (the blocks in flight are there for
    // both).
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
    if (!kThreadSanitizer) {
        EXPECT_LT(line.maxResidentKiB, baseline + 16 * 1024);  // the jobs' threads at work
    }
    std::remove(wide.c_str());
}

// Reads from `fd` into `text` until it holds `lines` line feeds, the input ends or `seconds` pass;
// whether it holds them.
bool ReadLines(int fd, std::string &text, std::size_t lines, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char block[4096];
        const ssize_t got = read(fd, block, sizeof block);
        if (got <= 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
}

// The peak memory of the running process `pid` (VmHWM), in KiB: its own since its exec, where
// wait4's figure would count this process's as it was at the spawn. 0 once it has ended.
long PeakKiB(pid_t pid) {
    const std::string status = Slurp("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// Runs the tool with `arguments`, `input` written to its standard input (which then stays open
// until its output is read), its standard output a pipe that this process drains slowly (64 KiB
// a millisecond, after the first `lines` lines), so that the blocks done wait for the writer:
// its exit status, and its peak memory as seen while it ran.
Outcome RunIntoSlowReader(const std::vector<std::string> &arguments, const std::string &input = "",
                          std::size_t lines = 0) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (const int end : {in[0], in[1], out[0], out[1]}) {
        posix_spawn_file_actions_addclose(&actions, end);
    }
    const pid_t pid = SpawnTool(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    Outcome outcome;
    std::string first;
    EXPECT_TRUE(ReadLines(out[0], first, lines, 30));
    outcome.maxResidentKiB = PeakKiB(pid);
    close(in[1]);
    std::vector<char> block(64 << 10);
    while (read(out[0], block.data(), block.size()) > 0) {
        outcome.maxResidentKiB = std::max(outcome.maxResidentKiB, PeakKiB(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// --report on tiny rows gives 50 times the list's bytes: what the blocks not yet written hold
// stays bounded in bytes, whatever the number of jobs, also where the reader of the output is
// slower than the jobs, and the blocks done wait for the writer: then the bytes in flight
// (32 MiB, counted until a block is written) and the tool's own memory are all it holds.
TEST_F(Cli, MemoryDoesNotGrowWithTheJobs) {
    char path[] = "/tmp/tributello-cli-tiny-XXXXXX";
    std::FILE *file = fdopen(mkstemp(path), "w");
    std::fputs(
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n",
        file);
    for (int i = 0; i < 300000; ++i) {
        std::fputs("A;B;C;1;5;7;0;100;12\n", file);
    }
    std::fclose(file);
    const Outcome one =
        RunTool({"--decimal", ",", "--report", "-j", "1", path}, "/dev/null", "/dev/null");
    EXPECT_EQ(one.status, 0) << one.err;
    for (const char *jobs : {"8", "64"}) {
        const Outcome many =
            RunTool({"--decimal", ",", "--report", "-j", jobs, path}, "/dev/null", "/dev/null");
        EXPECT_EQ(many.status, 0) << many.err;
        if (kMemoryCapApplies) {
            EXPECT_LT(many.maxResidentKiB, one.maxResidentKiB + 64 * 1024) << jobs << " jobs";
        }
    }
    // The tool at work with 64 jobs, its first row answered; then the list into a slow reader.
    const Outcome started = RunIntoSlowReader(
        {"--decimal", ",", "-j", "64", "-"},
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n"
        "A;B;C;1;5;7;0;100;12\n",
        2);
    const Outcome slow = RunIntoSlowReader({"--decimal", ",", "--report", "-j", "64", path});
    EXPECT_EQ(started.status, 0);
    EXPECT_EQ(slow.status, 0);
    EXPECT_GT(started.maxResidentKiB, 0);
    // Under an emulator (the command's first word), the process seen is the emulator, whose own
    // memory grows with the jobs' work.
    const bool emulated = std::vector<std::string>{TRIBUTELLO_BATCH_COMMAND}.size() > 1;
    if (kMemoryCapApplies && !emulated) {
        // About 50 MiB more: the bytes in flight and the blocks being done; an outcome left out
        // of the count makes it 100.
        EXPECT_LT(slow.maxResidentKiB, started.maxResidentKiB + 80 * 1024)
            << "KiB, the tool at work holding " << started.maxResidentKiB;
    }
    std::remove(path);
}

// A list that comes slowly through a pipe is answered as it comes: its rows as soon as its
// decimal separator is known, with its encoding still open (all ASCII so far). A refused row's
// reason, which the encoding writes, waits until a Windows-1252 letter tells it; in the end the
// output is what the same list gives from a file.
TEST_F(Cli, AListIsAnsweredAsItComes) {
    const std::string head =
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n"
        "A;B;C;1000,50;5;7;103,29;100;12\nA;B;C;850;5;6,5;103,29;50;6\n";
    const std::string rest = "A;B;C;x;5;7;0;100;12\nNICOL\xD2;B;C;1000;5;7;0;100;12\n";
    const Folder folder;
    Write(folder / "elenco.csv", head + rest);
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        const Outcome fromFile = RunTool({"-j", jobs, folder / "elenco.csv"});
        int input[2], output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        for (const int end : {input[0], input[1], output[0], output[1]}) {
            posix_spawn_file_actions_addclose(&actions, end);
        }
        const pid_t pid = SpawnTool({"-j", jobs, "-"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        std::string out;
        ASSERT_EQ(write(input[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
        const bool answered = ReadLines(output[0], out, 3, 10);
        EXPECT_TRUE(answered) << "the first rows not answered while the input stays open";
        EXPECT_EQ(write(input[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        close(input[1]);
        ReadLines(output[0], out, 1000, 10);
        close(output[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(out, fromFile.out);
        EXPECT_NE(out.find(";rendita: non \xE8 un numero\n"), std::string::npos) << out;
    }
}

// Standard output on a full device and the input a pipe that stays open: the run ends at the
// write error, with its message and status 2, without waiting for the input.
TEST_F(Cli, AWriteErrorEndsTheRunWhileTheInputStaysOpen) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    char errPath[] = "/tmp/tributello-cli-err-XXXXXX";
    const int errFd = mkstemp(errPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    const pid_t pid = SpawnTool({"--decimal", ",", "-j", "4", "-"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // Rows, answered at once; then the pipe stays open.
    std::thread feeder([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);  // EPIPE instead, in this thread
        const std::string list = Slurp(kBigList);
        for (std::size_t at = 0; at < list.size();) {
            const ssize_t written = write(input[1], list.data() + at, list.size() - at);
            if (written <= 0) {
                break;
            }
            at += written;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    feeder.join();
    close(input[1]);
    close(errFd);
    const std::string err = Slurp(errPath);
    std::remove(errPath);
    ASSERT_TRUE(ended) << "still running 10 s after the write error";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_NE(err.find("errore di scrittura"), std::string::npos) << err;
}

}  // namespace
