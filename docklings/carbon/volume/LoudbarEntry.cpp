/*
 * Makes a new volume dockling for the caller, or returns null when memory runs out.
 */
#include "CVolumeDockling.h"

#include <new>

CDocklingBase* CreateDockling()
{
    return new (std::nothrow) CVolumeDockling;
}
