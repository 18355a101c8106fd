/*
 * Creates the dockling on the heap; a failed allocation gives null.
 */
#include "CAudioCDDockling.h"

#include <new>

CDocklingBase* CreateDockling()
{
    return new (std::nothrow) CAudioCDDockling;
}
