#pragma once
// The group writers of the NF-e XML writer, one function per group of layout 4.00 (and the gates
// of the earlier layouts), each writing its group from the tree through the context's field
// writer. NFeW::GerarXml calls GerarInfNFe; tests call any group alone. Item writers take the
// item's index in NFe::Det; list writers loop over their lists.

#include <string>

#include "fiscal/nfe/nfe_w_contexto.h"

namespace fiscal::nfe::nfew {

// infNFe content, in layout order.
void GerarInfNFe(ContextoNFeW& c);

// Header groups.
void GerarIde(ContextoNFeW& c);
void GerarIdeNFref(ContextoNFeW& c);
void GerarEmit(ContextoNFeW& c);
void GerarEmitEnderEmit(ContextoNFeW& c);
void GerarAvulsa(ContextoNFeW& c);
void GerarDest(ContextoNFeW& c);
// Hands back the UF it wrote.
void GerarDestEnderDest(ContextoNFeW& c, std::string& UF);
void GerarRetirada(ContextoNFeW& c);
void GerarEntrega(ContextoNFeW& c);
void GerarautXML(ContextoNFeW& c);
void GerarAgropecuario(ContextoNFeW& c);
// The code, name and UF an address writes: abroad 9999999 / "EXTERIOR" / "EX"; with
// NormatizarMunicipios, a missing code or name completed from the city table.
void AjustarMunicipioUF(const ContextoNFeW& c, std::string& xUF, std::string& xMun, int& cMun, int cPais,
                        const std::string& vxUF, const std::string& vxMun, int vcMun);

// Items: product groups.
void GerarDet(ContextoNFeW& c);
void GerarDetProd(ContextoNFeW& c, int i);
void GerarDetProdNVE(ContextoNFeW& c, int i);
void GerarDetProdgCred(ContextoNFeW& c, int i);
void GerarDetProdDI(ContextoNFeW& c, int i);
void GerarDetProddetExport(ContextoNFeW& c, int i);
void GerarDetProdRastro(ContextoNFeW& c, int i);
void GerarDetProdVeicProd(ContextoNFeW& c, int i);
void GerarDetProdMed(ContextoNFeW& c, int i);
void GerarDetProdArma(ContextoNFeW& c, int i);
void GerarDetProdComb(ContextoNFeW& c, int i);
// False exactly when the code has 6 characters and is not "ISENTO".
bool ValidacProdANVISA(const std::string& codigo);

// Items: taxes, returned goods and observations.
void GerarDetImposto(ContextoNFeW& c, int i);
void GerarDetImpostoICMS(ContextoNFeW& c, int i);
void GerarDetImpostoIPI(ContextoNFeW& c, int i);
void GerarDetImpostoII(ContextoNFeW& c, int i);
void GerarDetImpostoPIS(ContextoNFeW& c, int i);
void GerarDetImpostoPISST(ContextoNFeW& c, int i);
void GerarDetImpostoCOFINS(ContextoNFeW& c, int i);
void GerarDetImpostoCOFINSST(ContextoNFeW& c, int i);
void GerarDetImpostoISSQN(ContextoNFeW& c, int i);
void GerarDetImpostoICMSUFDest(ContextoNFeW& c, int i);
void GerarDetDevol(ContextoNFeW& c, int i);
void GerarDetObsItem(ContextoNFeW& c, int i);
// Suffix of the ICMS group that holds a CST ("00", "40", "Part", "ST"...; "" for none).
std::string BuscaTag(TpcnCSTIcms CST, double versao);

// Totals, transport and billing.
void GerarTotal(ContextoNFeW& c);
void GerarTransp(ContextoNFeW& c);
void GerarCobr(ContextoNFeW& c);

// Payment, additional information and the closing groups.
void Gerarpag(ContextoNFeW& c);
void GerarInfIntermed(ContextoNFeW& c);
void GerarInfAdic(ContextoNFeW& c);
void GerarExporta(ContextoNFeW& c);
void GerarCompra(ContextoNFeW& c);
void GerarCana(ContextoNFeW& c);
void GerarinfRespTec(ContextoNFeW& c);

}  // namespace fiscal::nfe::nfew
