// Stand-ins until the chip list editor lands.
#include "app/TProjFm.h"

void TProjFm::Edit1Click() {}
void TProjFm::DevList1Click() {}
