/*
 * Gives each thread its own console status, starting at 0.
 */
#include "console/io_status.h"

thread_local constinit std::int32_t IoStatus = 0;
