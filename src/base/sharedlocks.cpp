/*
 * One process-wide SharedLocks, built on the first call.
 */
#include "sharedlocks.h"

SharedLocks &SharedLocks::instance()
{
    static SharedLocks locks;
    return locks;
}
