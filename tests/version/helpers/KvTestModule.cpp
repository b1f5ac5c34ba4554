// A kernel module as far as its .modinfo section goes: an ELF relocatable object.
__attribute__((section(".modinfo"), used)) static const char kvtest_modinfo[] =
    "version=1.2.3\0description=Kelvane test module\0author=First Author\0"
    "author=Second Author\0license=GPL\0srcversion=0123456789ABCDEF012345\0depends=kvbase\0"
    "name=kvtest\0vermagic=6.1.0-18-amd64 SMP preempt mod_unload modversions ";
extern "C" int kvtest_init(void) {
    return 0;
}
