// The font library keeps caches for the life of the process; LeakSanitizer
// reads this before main, so every window test carries it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
