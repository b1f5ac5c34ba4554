// Maps the libraries named by its arguments, says "ready" on its output and waits until its input
// ends (or, after "--sleep", until it is killed): a process whose modules a test knows. An
// argument "--map" maps the file named next as code without loading it (so that one file can
// be mapped under several names); "--data" maps it only as data.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>

int main(int argc, char** argv) {
    bool sleepUntilKilled = argc > 1 && std::strcmp(argv[1], "--sleep") == 0;
    for (int i = sleepUntilKilled ? 2 : 1; i < argc; ++i) {
        const bool code = std::strcmp(argv[i], "--map") == 0;
        if ((code || std::strcmp(argv[i], "--data") == 0) && i + 1 < argc) {
            int fd = open(argv[++i], O_RDONLY | O_CLOEXEC);
            const int protection = code ? PROT_READ | PROT_EXEC : PROT_READ;
            if (fd < 0 || mmap(nullptr, 4096, protection, MAP_PRIVATE, fd, 0) == MAP_FAILED) {
                std::perror(argv[i]);
                return 1;
            }
            close(fd);
            continue;
        }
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
