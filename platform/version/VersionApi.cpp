#include "VersionApi.h"
