#pragma once
// Value kinds of the NF-e object tree: text is UTF-8 std::string, integers are 32-bit, amounts,
// rates and quantities are 4-place fixed point (platform::Currency), the few floating values are
// double, and dates are platform::DateTime whose null value means "no date"; the zoned date-times
// (dhEmi, dhSaiEnt, dhCont, dhRecbto) are DataHoraFuso, which keep the offset they were read with.

#include <cstdint>
#include <string>

#include "fiscal/nfe/fyxo_object_list.h"
#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::nfe {

using Currency = platform::Currency;
using DateTime = platform::DateTime;
using fiscal::DataHoraFuso;

}  // namespace fiscal::nfe
