/*
 * Starts a child process with its three standard streams on pipes, then feeds and drains them in
 * one poll loop, so that neither side can stall the other on a full pipe. The parent closes the
 * child's pipe ends before the loop, because a reader sees the end of the output only once every
 * write end is closed. When both outputs have ended, waitpid collects the exit status. The
 * remaining functions are small helpers for text and folders.
 */
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char **environ;

namespace gdfconv_test {

// A final newline adds no empty line: "a\n" gives one line, "a\n\n" gives two, and empty text
// gives none.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ProgramResult::ErrLines() const { return Lines(err); }

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                         const std::string &standardInput) {
    ProgramResult result;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // After the dup2 steps the child must drop the original descriptors. If it kept the write end
    // of its own input, it would never see that input end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into the strings of argv, so they are taken only after argv has its final size;
    // growth could move the strings.
    std::vector<char *> pointers;
    for (auto &a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    // A large input may need several writes, and this is how far they have got.
    size_t written = 0;
    if (standardInput.empty()) {
        ::close(in[1]);
        in[1] = -1;
    }
    int readers[2] = {out[0], err[0]};
    std::string *sinks[2] = {&result.out, &result.err};
    while (readers[0] >= 0 || readers[1] >= 0) {
        // poll skips negative descriptors, so -1 marks a stream as finished without reshaping the
        // array.
        pollfd fds[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {in[1], POLLOUT, 0}};
        if (::poll(fds, 3, 120000) <= 0) break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writer has gone may report only POLLHUP; the read then returns 0 and
            // the stream is closed.
            if (readers[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(readers[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, size_t(got));
            } else {
                ::close(readers[i]);
                readers[i] = -1;
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = ::write(in[1], standardInput.data() + written, standardInput.size() - written);
            if (put > 0) written += size_t(put);
            if (put < 0 || written == standardInput.size()) {
                ::close(in[1]);
                in[1] = -1;
            }
        }
    }
    for (int fd : {in[1], readers[0], readers[1]})
        if (fd >= 0) ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult RunGdfconv(const std::vector<std::string> &arguments, const std::string &standardInput) {
    return RunProgram(GDFCONV_PATH, arguments, standardInput);
}

TempDir::TempDir() : zt::TempDir("gdfconv-test", ZARED_BINARY_DIR) {}


bool Exists(const std::string &path) {
    struct stat info {};
    // stat follows links, so a dangling link counts as absent.
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace gdfconv_test
