// The screen and page tables (being filled in).
#include "nav/catalogue.h"
