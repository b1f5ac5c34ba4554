/* The smallest DLL that carries a resource section: one entry point that does nothing. */
int __stdcall DllEntry(void* instance, unsigned long reason, void* reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return 1;
}
