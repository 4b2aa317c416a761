// The web page control runs the browser engine inside the test process. The engine frees some of its
// own objects through base pointers of another size, which AddressSanitizer reports as a sized-delete
// mismatch in engine code. That check is off for this suite; every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
