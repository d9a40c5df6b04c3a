#pragma once

namespace qm::platform
{
// Hands the memory the allocator holds free back to the system: the pages
// of freed blocks inside its heaps (the main one and each thread's), which
// it otherwise keeps for later allocations. Called where the program has
// just let go of much memory it is unlikely to need again soon (a picture
// view going out of sight), so that the process's resident size comes back
// to what it was. Costs a walk over the heaps' free lists: not for the audio
// thread or any loop. Any thread.
void giveFreeMemoryBack();
} // namespace qm::platform
