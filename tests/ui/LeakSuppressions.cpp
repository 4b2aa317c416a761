// The browser engine behind the web page control keeps objects of its own threads alive until the
// process ends; LeakSanitizer reports them at exit. Only leaks inside the engine's library are
// suppressed, with fontconfig's caches that the engine's forked helper leaves: a leak in our code still
// fails the test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
