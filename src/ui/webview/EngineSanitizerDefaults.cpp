// Defaults for the sanitizers of a checked build, in every process that runs the browser engine (the page
// program, the test suites with a web page control); a release build never reads them.
//
// The engine frees some of its own objects through base pointers of another size, which AddressSanitizer
// reports as a sized-delete mismatch in engine code. That check is off; every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// The browser engine behind the web page control keeps objects of its own threads alive until the
// process ends; LeakSanitizer reports them at exit. Only leaks inside the engine's library are
// suppressed, with fontconfig's caches that the engine's forked helper leaves: a leak in our code still
// is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
