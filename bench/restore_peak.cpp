// A saved list file restored as a list window restores it, base rows and grid, and nothing else:
// the program that bench_saved_lists runs under /usr/bin/time for the peak memory of a restore.
// Without a file it only starts, for the memory that any run has.
#include <cstdio>

#include "PathText.h"
#include "PlainList.h"
#include "ReportMessage.h"
#include "SavedListFile.h"

int main(int argc, char** argv) {
    kv::SetMessageReporter(
        [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); });
    if (argc < 2) return 0;
    kv::PlainList list;
    return kv::ReadSavedList(list, kv::TextFromBytes(argv[1])) ? 0 : 1;
}
