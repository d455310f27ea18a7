#include "plateforme/allocation_memoire.h"

#include <malloc.h>

void reglerAllocationMemoire()
{
    mallopt(M_ARENA_MAX, 1);
}
