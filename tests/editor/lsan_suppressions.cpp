// Fontconfig keeps the patterns it matched for the life of the process (Pango's default font map
// holds them and is never torn down), so the leak checker finds them at exit. The amount does
// not grow with the number of texts drawn; it is the library's cache, not a leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
