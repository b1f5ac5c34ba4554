#include "ModuleHandles.h"
