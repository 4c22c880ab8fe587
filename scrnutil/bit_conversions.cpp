// Words to and from binary texts, bytes and bits.
#include "scrnutil.h"
