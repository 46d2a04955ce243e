// Qt and fontconfig keep caches for the life of the process; LeakSanitizer reports
// them at exit. Only these outside libraries are named. Apart from the shared
// helpers, so that a test program with a main of its own that names them (the
// window layer's) can use the helpers too.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Gui\nleak:libQt6Core\nleak:libfontconfig\nleak:libfreetype\nleak:libglib-2.0\n";
}
