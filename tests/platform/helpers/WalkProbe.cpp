// A library with nothing in it but a function, for processes to map.
extern "C" int walkProbeValue() {
    return 42;
}
