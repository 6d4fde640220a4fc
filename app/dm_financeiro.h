#pragma once
// The finance data module lives with the finance windows.
#include "app/finance/dm_financeiro.h"
