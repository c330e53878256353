/*
 * Starts the zantrel-cli binary, whose path is fixed at build time, as a child process with
 * posix_spawn. Its working directory is the caller's folder, standard input comes from /dev/null,
 * and standard output and error go to files in a private temp folder. It then waits for the child
 * to end and reads both files back into a CliRun. Writing to files, not pipes, means the child
 * cannot block on a full pipe while the parent waits.
 */
#include "tests/cli/cli_process.h"

#include "tests/support/temp_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CliRun runZantrelCli(const std::vector<std::string>& args, const std::string& workDir) {
    // Output goes to files: no pipe to drain while waiting.
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::vector<std::string> argv{ZANTREL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // data() on a non-const std::string gives the char* that argv needs. The strings outlive the
    // spawn call.
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The chdir applies only in the child, so the test process keeps its own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZANTREL_CLI, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " ZANTREL_CLI);
    int wstatus = 0;
    // A wait interrupted by a signal is retried, so the child's status is never lost.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    CliRun run;
    // A child killed by a signal gets -1, which cannot be a normal exit status.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readFileBytes(outPath);
    run.err = readFileBytes(errPath);
    return run;
}
