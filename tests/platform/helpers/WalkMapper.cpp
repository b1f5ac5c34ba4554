// Maps the libraries named by its arguments, says "ready" on its output and waits until its input
// ends (or, after "--sleep", until it is killed): a process whose modules a test knows.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>

int main(int argc, char** argv) {
    bool sleepUntilKilled = argc > 1 && std::strcmp(argv[1], "--sleep") == 0;
    for (int i = sleepUntilKilled ? 2 : 1; i < argc; ++i) {
        if (dlopen(argv[i], RTLD_NOW | RTLD_LOCAL) == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (sleepUntilKilled) {
        for (;;) pause();
    }
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
