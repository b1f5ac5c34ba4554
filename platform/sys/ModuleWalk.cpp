#include "ModuleWalk.h"
