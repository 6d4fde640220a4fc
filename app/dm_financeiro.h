#pragma once
// The finance data module; for now the payment types' list and edit set.

#include "app/edit_dataset.h"

class DmFinanceiro {
 public:
  explicit DmFinanceiro(DmDb& dmDb)
      : qryEditTipopag(dmDb, "tipopag", "TIPOPAG_ID", "SELECT * FROM TIPOPAG WHERE TIPOPAG_ID = 0") {}

  static constexpr const char* kQryPesTipopag = "select * from tipopag";

  EditDataset qryEditTipopag;
};
