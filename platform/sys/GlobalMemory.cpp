#include "GlobalMemory.h"
