// Stand-ins until the calibration lands.
#include "app/TProjFm.h"

