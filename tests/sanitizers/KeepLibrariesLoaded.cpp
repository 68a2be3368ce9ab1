// Linked into every program of the AddressSanitizer build. Libraries opened at run time (the GL driver,
// D-Bus, the sound server's client) are never unloaded, so LeakSanitizer, which looks at the stacks only
// at exit, can still name them: an unloaded library shows as "<unknown module>", which no suppression
// matches (see lsan.supp).
extern "C" int dlclose(void*) {
    return 0;
}
