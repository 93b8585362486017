#include "quickcommands.h"
