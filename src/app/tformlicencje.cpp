#include "tformlicencje.h"
