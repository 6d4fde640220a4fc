#pragma once
// One NF-e (model 55) or NFC-e (model 65) in memory, shaped like the national layout: one object
// per XML group and one field per XML element, named after the layout's tags. A plain data model:
// it does no validation, formatting or computing (the writer checks and formats each field and
// records alerts). Every group is a member object and every list an owning list, so a group is
// never missing; copying a tree copies every group and list (the copy shares nothing with the
// source), the signature and protocol values included.

#include "fiscal/nfe/nfe_cobr_pag.h"
#include "fiscal/nfe/nfe_det.h"
#include "fiscal/nfe/nfe_ide.h"
#include "fiscal/nfe/nfe_inf_adic.h"
#include "fiscal/nfe/nfe_partes.h"
#include "fiscal/nfe/nfe_total.h"
#include "fiscal/nfe/nfe_transp.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/nfe/signature.h"

namespace fiscal::nfe {

class NFe {
 public:
  NFe();
  NFe(const NFe&) = default;
  NFe& operator=(const NFe&) = default;

  // Copies the whole tree from `source`.
  void Assign(const NFe& source) { *this = source; }
  // Reads a note's XML text (UTF-8, or a single-byte text) into this tree with the NF-e reader
  // (nfe_r.h); reading errors reach the caller.
  void SetXMLString(const std::string& AValue);

  nfe::InfNFe infNFe;
  nfe::Ide Ide;
  nfe::Emit Emit;
  nfe::Avulsa Avulsa;
  nfe::Dest Dest;
  nfe::Retirada Retirada;
  nfe::Entrega Entrega;
  autXMLCollection autXML;
  DetCollection Det;
  nfe::Total Total;
  nfe::Transp Transp;
  nfe::Cobr Cobr;
  pagCollection pag;
  nfe::infIntermed infIntermed;
  nfe::InfAdic InfAdic;
  Exporta exporta;
  Compra compra;
  Cana cana;
  nfe::infNFeSupl infNFeSupl;
  Signature signature;
  ProcNFe procNFe;
  nfe::infRespTec infRespTec;
  nfe::agropecuario agropecuario;
};

}  // namespace fiscal::nfe
