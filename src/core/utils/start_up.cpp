/*
 * Creates the single start-up state on first use.
 */
#include "core/utils/start_up.h"

StartUp &StartUp::instance()
{
    static StartUp startUp;
    return startUp;
}
