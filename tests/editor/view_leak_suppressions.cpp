// Fontconfig keeps its configuration and font caches for the life of the process and never frees
// them; the leak checker would report them at exit from every test that draws text. The hook is
// looked up by name, so it must stay visible despite the build's hidden default.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
