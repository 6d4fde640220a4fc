// The duplicity repair of the NFC-e list ("Duplicidade").

#include "frontend/vis/frm_vis_nfce.h"

void FrmVisNFCe::D1Click() {}
