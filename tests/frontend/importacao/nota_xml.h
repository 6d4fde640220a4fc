/*
 * Glues the XML together from plain public fields that a test overwrites before asking for output.
 * One key, derived from the identifying fields, ties the parts together: xml() writes it into the
 * note's Id, its check digit and its protocol, and gravar() names the file after it. Nothing is
 * cached, so a field changed between two calls changes the next result. Values go into the tags
 * exactly as given, so amounts must agree with each other beforehand and text must already be
 * valid inside XML.
 */
#pragma once
// Small issued notes as XML files, the way an issuer's program writes them: an authorised NFC-e
// (with its protocol) or a supplier's NF-e, with the items and totals a test names. Each note is
// valid against the reader; its key is computed from its fields, so two notes differing in number
// differ in key.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fiscal/vocabulary/chave_acesso.h"
#include "platform/datetime.h"

namespace testnota {

// The amounts are strings because their decimals are written as they stand, and none is computed:
// 2.0000 x 1.5000000000 gives the 3.00 of vProd. A test that changes qCom or vUnCom sets vProd
// itself, and the note's totals too.
struct ItemXml {
  std::string cProd = "0001";
  std::string xProd = "CANETA AZUL";
  std::string CFOP = "5102";
  // Unit, quantity and unit price are each written twice, as the commercial and as the taxable
  // values (uTrib, qTrib, vUnTrib), so the two sets agree.
  std::string uCom = "UN";
  std::string qCom = "2.0000";
  std::string vUnCom = "1.5000000000";
  std::string vProd = "3.00";
  std::string vDesc;  // empty: none
  std::string xPed;
  // The item's ICMS group, whole ("<ICMSSN102>...</ICMSSN102>").
  std::string icms = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>";
};

struct NotaXml {
  int modelo = 65;
  int serie = 1;
  int nNF = 77;
  int cNF = 12345678;
  std::string CNPJ = "11222333000181";  // the issuer's; 11 digits make a CPF issuer
  std::string xNome = "LOJA EXEMPLO LTDA";
  // The issuer's state: its code (the key's first digits) and letters.
  int cUF = 35;
  std::string UF = "SP";
  std::string natOp = "VENDA DE MERCADORIA";
  int tpNF = 1;
  int tpImp = 4;
  // Goes into the ide group only; the protocol's own tpAmb is a fixed 2.
  int tpAmb = 2;
  int modFrete = 9;
  // Starts with one default item, which the default vProd and vNF of 3.00 match; push_back adds a
  // second item rather than replacing it.
  std::vector<ItemXml> itens{ItemXml{}};
  std::string vBC = "0.00", vICMS = "0.00", vBCST = "0.00", vST = "0.00", vProd = "3.00", vFrete = "0.00",
              vSeg = "0.00", vDesc = "0.00", vIPI = "0.00", vPIS = "0.00", vCOFINS = "0.00",
              vOutro = "0.00", vNF = "3.00";
  std::string infCpl;
  // The payments' detPag groups, whole; empty: one in cash for the whole value.
  std::string detPag;
  bool protocolo = true;  // wrapped with its authorisation

  // The date and the emission type 1 repeat what xml() writes in dhEmi and tpEmis, so they must
  // change together. With the defaults the key runs 35, 2405, 11222333000181, 65, 001, 000000077,
  // 1, 12345678 and the check digit. Fields outside the key, such as infCpl or vNF, leave it
  // unchanged.
  std::string chave() const {
    return fiscal::GerarChaveAcesso(cUF, platform::DateTime(2024, 5, 10, 10, 20, 30), CNPJ, serie, nNF, 1, cNF,
                                    modelo);
  }

  std::string xml() const {
    const std::string k = chave();
    const std::string doc = CNPJ.size() == 11 ? "<CPF>" + CNPJ + "</CPF>" : "<CNPJ>" + CNPJ + "</CNPJ>";
    // The key has 44 digits, so substr(43) is its last one, the check digit that cDV must repeat.
    std::string s = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + k +
                    "\"><ide><cUF>" + std::to_string(cUF) + "</cUF><cNF>" + std::to_string(cNF) + "</cNF><natOp>" + natOp +
                    "</natOp><mod>" + std::to_string(modelo) + "</mod><serie>" + std::to_string(serie) +
                    "</serie><nNF>" + std::to_string(nNF) +
                    "</nNF><dhEmi>2024-05-10T10:20:30-03:00</dhEmi><tpNF>" + std::to_string(tpNF) +
                    "</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>" + std::to_string(tpImp) +
                    "</tpImp><tpEmis>1</tpEmis><cDV>" + k.substr(43) + "</cDV><tpAmb>" + std::to_string(tpAmb) +
                    "</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
                    "<verProc>Caixa 2.1</verProc></ide><emit>" +
                    doc + "<xNome>" + xNome +
                    "</xNome><xFant>EXEMPLO</xFant><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro>"
                    "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>" + UF + "</UF>"
                    "<CEP>01310100</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1133334444</fone>"
                    "</enderEmit><IE>110042490114</IE><CRT>1</CRT></emit>";
    // Incremented before use, so nItem counts from 1.
    int n = 0;
    for (const ItemXml& i : itens) {
      s += "<det nItem=\"" + std::to_string(++n) + "\"><prod><cProd>" + i.cProd +
           "</cProd><cEAN>SEM GTIN</cEAN><xProd>" + i.xProd + "</xProd><NCM>96081000</NCM><CFOP>" + i.CFOP +
           "</CFOP><uCom>" + i.uCom + "</uCom><qCom>" + i.qCom + "</qCom><vUnCom>" + i.vUnCom +
           "</vUnCom><vProd>" + i.vProd + "</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>" + i.uCom +
           "</uTrib><qTrib>" + i.qCom + "</qTrib><vUnTrib>" + i.vUnCom + "</vUnTrib>" +
           (i.vDesc.empty() ? "" : "<vDesc>" + i.vDesc + "</vDesc>") + "<indTot>1</indTot>" +
           (i.xPed.empty() ? "" : "<xPed>" + i.xPed + "</xPed>") + "</prod><imposto><ICMS>" + i.icms +
           "</ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT>"
           "</COFINS></imposto></det>";
    }
    // Totals are not summed from the items. The taxes fixed at 0.00 here have no field, and an
    // empty infCpl leaves out the whole infAdic group.
    s += "<total><ICMSTot><vBC>" + vBC + "</vBC><vICMS>" + vICMS +
         "</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>" + vBCST + "</vBCST><vST>" + vST +
         "</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>" + vProd + "</vProd><vFrete>" + vFrete +
         "</vFrete><vSeg>" + vSeg + "</vSeg><vDesc>" + vDesc + "</vDesc><vII>0.00</vII><vIPI>" + vIPI +
         "</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>" + vPIS + "</vPIS><vCOFINS>" + vCOFINS + "</vCOFINS><vOutro>" +
         vOutro + "</vOutro><vNF>" + vNF + "</vNF></ICMSTot></total><transp><modFrete>" +
         std::to_string(modFrete) + "</modFrete></transp><pag>" +
         (detPag.empty() ? "<detPag><tPag>01</tPag><vPag>" + vNF + "</vPag></detPag>" : detPag) + "</pag>" +
         (infCpl.empty() ? "" : "<infAdic><infCpl>" + infCpl + "</infCpl></infAdic>") +
         "</infNFe></NFe>";
    if (!protocolo) return s;
    // Protocol number, digest and reply time are constants, the same for each note; only chNFe
    // follows the note.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           s +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" + k +
           "</chNFe><dhRecbto>2024-05-10T10:20:35-03:00</dhRecbto><nProt>135240000012345</nProt>"
           "<digVal>ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=</digVal><cStat>100</cStat>"
           "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
  }

  // Writes the note as `pasta`/<key>-nfe.xml; the file's path.
  std::string gravar(const std::filesystem::path& pasta) const {
    const auto arquivo = pasta / (chave() + "-nfe.xml");
    // Binary mode keeps the bytes as built, and the temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(arquivo, std::ios::binary) << xml();
    return arquivo.string();
  }
};

}  // namespace testnota
