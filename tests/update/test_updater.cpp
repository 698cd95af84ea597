// Stands in for the suite's updater: writes which build it is and every argument it got, one
// per line, to the file TAVREN_TEST_UPDATER_RECORD names. Two builds differ only in their mark,
// so a test can tell which bytes ran.
#include <cstdio>
#include <cstdlib>

#ifndef TAVREN_TEST_UPDATER_MARK
#error "the build names the mark"
#endif

int main(int argc, char** argv) {
    const char* record = std::getenv("TAVREN_TEST_UPDATER_RECORD");
    if (record == nullptr) return 2;
    // Written next to the record and renamed onto it, so a reader never sees half of it.
    char partial[4096];
    std::snprintf(partial, sizeof partial, "%s.part", record);
    std::FILE* file = std::fopen(partial, "wb");
    if (file == nullptr) return 3;
    std::fprintf(file, "%s\n", TAVREN_TEST_UPDATER_MARK);
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(partial, record) == 0 ? 0 : 4;
}
