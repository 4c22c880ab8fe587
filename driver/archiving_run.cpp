#include "driver.h"

void runArchiving(const Target&) {}
