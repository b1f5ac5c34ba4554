#include "KvBinding.h"
