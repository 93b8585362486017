#include "errorhandler.h"
