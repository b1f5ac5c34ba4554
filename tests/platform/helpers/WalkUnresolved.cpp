// A library that refers to a function no library defines, so binding it at load time fails.
extern "C" int walkNoSuchFunction();
extern "C" int walkUnresolvedValue() {
    return walkNoSuchFunction();
}
