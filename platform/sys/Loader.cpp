#include "Loader.h"
