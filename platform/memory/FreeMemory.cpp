#include "platform/memory/FreeMemory.h"

#include <malloc.h>

namespace qm::platform
{
void giveFreeMemoryBack()
{
    // With 0 nothing is kept at the top of a heap; every arena's free pages
    // are released, not only the main heap's top (glibc 2.8 on).
    (void)malloc_trim(0);
}
} // namespace qm::platform
