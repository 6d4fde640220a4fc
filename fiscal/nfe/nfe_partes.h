#pragma once
// The parties and places of the note: issuer (emit), issuing tax office (avulsa), recipient (dest),
// pick-up and delivery places, the authorised readers (autXML), plus the NFC-e supplement, the
// technical responsible and the agricultural group.

#include "fiscal/nfe/nfe_tipos.h"

namespace fiscal::nfe {

// The address of the issuer and of the recipient (enderEmit, enderDest).
struct Endereco {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int32_t cMun = 0;
  std::string xMun;
  std::string UF;
  int32_t CEP = 0;
  int32_t cPais = 0;
  std::string xPais;
  std::string fone;
};
using enderEmit = Endereco;
using enderDest = Endereco;

struct Emit {  // emit
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  nfe::enderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TpcnCRT CRT = crtRegimeNormal;
};

struct Avulsa {  // avulsa
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  DateTime dEmi;
  Currency vDAR;
  std::string repEmi;
  DateTime dPag;
};

struct Dest {  // dest
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  nfe::enderDest EnderDest;
  TpcnindIEDest indIEDest = inContribuinte;
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;
};

// retirada and entrega: the same fifteen fields each.
struct Local {
  std::string CNPJCPF;
  std::string xNome;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int32_t cMun = 0;
  std::string xMun;
  std::string UF;
  int32_t CEP = 0;
  int32_t cPais = 0;
  std::string xPais;
  std::string fone;
  std::string Email;
  std::string IE;
};
using Retirada = Local;
using Entrega = Local;

struct autXMLCollectionItem {
  std::string CNPJCPF;
};
using autXMLCollection = FyxoObjectList<autXMLCollectionItem>;

struct infNFeSupl {  // NFC-e supplementary data
  std::string qrCode;
  std::string urlChave;
};

struct infRespTec {  // technical responsible
  std::string CNPJ;
  std::string xContato;
  std::string email;
  std::string fone;
  int32_t idCSRT = 0;
  std::string hashCSRT;
};

struct defensivo {
  std::string nReceituario;
  std::string CPFRespTec;
};

struct guiaTransito {
  std::string UFGuia;
  TtpGuia tpGuia = tpgNenhum;
  std::string serieGuia;
  std::string nGuia;
};

struct agropecuario {
  nfe::defensivo defensivo;
  nfe::guiaTransito guiaTransito;
};

}  // namespace fiscal::nfe
