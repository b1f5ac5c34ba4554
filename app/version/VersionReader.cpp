#include "VersionReader.h"
