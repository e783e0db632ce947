/*
 * Holds the one program-wide set of switches, created on the first call and shared by reference.
 */
#include "db/connection/DataTypeSwitches.h"

TDataTypeSwitches &DataTypeSwitches()
{
    static TDataTypeSwitches switches;
    return switches;
}
