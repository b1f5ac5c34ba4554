#include "FileFind.h"
