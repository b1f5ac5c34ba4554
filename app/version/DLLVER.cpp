#include "DLLVER.h"
