#include "portname.h"
