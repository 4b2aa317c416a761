// Defaults for the sanitizers of a checked build, in the launcher, its page program and the test suites that
// run the browser engine or the X11 platform; a release build never reads them. Compiled into each of these
// programs itself: the sanitizer runtime looks the functions up in the executable.
//
// The engine frees some of its own objects through base pointers of another size, which AddressSanitizer
// reports as a sized-delete mismatch in engine code. That check is off; every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// The browser engine behind the web page control keeps objects of its own threads alive until the
// process ends, and the X11 platform's accessibility bridge a D-Bus message buffer; LeakSanitizer reports
// them at exit. Only leaks inside the engine's and D-Bus's libraries are suppressed, with fontconfig's
// caches that the engine's forked helper leaves: a leak in our code is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
