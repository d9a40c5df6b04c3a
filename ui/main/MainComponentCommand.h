#pragma once

// The command ids, for the files that name this header.
#include "app/commands/CommandIds.h"
