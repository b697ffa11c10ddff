/*
 * Finds an executable inside a game folder, splits an option string into arguments and starts the
 * program with posix_spawn. programInGameFolder resolves both paths with realpath, so symlinks and
 * ".." cannot lead outside the folder. runProgram either waits for the child's exit status or
 * records its pid in a mutex-guarded list, and each later runProgram call first reaps whichever of
 * those children have ended.
 */
#include "lua/shell_execute.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace velmira {

namespace {

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// Children started without waiting are reaped later, so none stays a zombie.
std::mutex childrenMutex;
std::vector<pid_t> children;

void reapChildren() {
    std::lock_guard lock(childrenMutex);
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs; an exit or an error (such as an already
        // reaped pid) drops it from the list.
        if (::waitpid(*it, &status, WNOHANG) != 0)
            it = children.erase(it);
        else
            ++it;
    }
}

}  // namespace

std::optional<std::string> programInGameFolder(const std::string& file,
                                               const std::string& gameFolder) {
    if (file.empty() || gameFolder.empty()) return std::nullopt;
    const std::optional<std::string> folder = realPath(gameFolder);
    if (!folder) return std::nullopt;
    // An absolute file is taken as is, but it must still pass the prefix check below.
    const std::string joined = file.front() == '/' ? file : *folder + "/" + file;
    const std::optional<std::string> program = realPath(joined);
    if (!program) return std::nullopt;
    // The trailing slash keeps a sibling such as /games/foo2 from matching the folder /games/foo.
    const std::string prefix = *folder == "/" ? *folder : *folder + "/";
    if (program->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    struct stat info {};
    if (::stat(program->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (::access(program->c_str(), X_OK) != 0) return std::nullopt;
    return program;
}

std::vector<std::string> splitOptions(const std::string& options) {
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool started = false;
    for (const char c : options) {
        // Quotes group text and are dropped; an empty pair still makes an argument, so `a "b c"
        // ""` gives a, "b c" and an empty string.
        if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (started) arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) arguments.push_back(current);
    return arguments;
}

std::int32_t runProgram(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder, bool block) {
    reapChildren();
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which must stay unchanged until posix_spawn returns.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    // Only glibc 2.29 and later can change the child's folder; otherwise the child starts in the
    // caller's folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
#else
    (void)folder;
#endif
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    if (!block) {
        std::lock_guard lock(childrenMutex);
        children.push_back(pid);
        return kStillRunning;
    }
    int status = 0;
    // A wait interrupted by a signal is retried.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child killed by a signal gives -1, the same as a failed spawn.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

}  // namespace velmira
