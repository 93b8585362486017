#include "tformprogram.h"
