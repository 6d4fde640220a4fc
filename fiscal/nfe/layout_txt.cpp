/*
 * Builds the template text of the TXT invoice layout for a given version, one line per record: a
 * bracketed id, the record name and its field placeholders. CarregarLayoutTXT picks the version.
 * For 4.00 it walks kLayout400 directly; for the older ones layoutAntigo walks a compact list of
 * record names and borrows the fields from kLayout400 by name, except for record B. Both paths
 * feed a Construtor, which formats and upper-cases the lines and finally gives up its text. The
 * tables are constants and nothing is kept between calls, so the order of entries in a table is
 * the order of lines in the result.
 */
#include "fiscal/nfe/layout_txt.h"

#include <vector>

#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// One template line. Several rows may share an id: C01 covers C, C02 and C02a, so opening that one
// record id can bring in all three lines. The name is what the older layouts look rows up by, so
// it has to stay unique in the table; a second row of the same name would never be reached from
// them.
struct Registro {
  std::string_view id;
  std::string_view nome;
  std::string_view campos;  // field names separated by ","; "|" for a line that ends in "|"
};

// Layout 4.00, line by line (after the two fixed lines).
constexpr Registro kLayout400[] = {
    {"B01", "B", "cUF,cNF,NatOp,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,indFinal,indPres,procEmi,verProc,dhCont,xJust"},
    {"BA", "BA02", "refNFe"},
    {"BA03", "BA03", "cUF,AAMM,CNPJ,Mod,serie,nNF"},
    {"BA10", "BA10", "cUF,AAMM,IE,Mod,serie,nNF,refCTe"},
    {"BA13", "BA13", "CNPJ"},
    {"BA14", "BA14", "CPF"},
    {"BA20", "BA20", "mod,nECF,nCOO"},
    {"C01", "C", "XNome,XFant,IE,IEST,IM,CNAE,CRT"},
    {"C01", "C02", "CNPJ"},
    {"C01", "C02a", "CPF"},
    {"C05", "C05", "XLgr,Nro,xCpl,xBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone"},
    {"D01", "D", "CNPJ,XOrgao,Matr,XAgente,Fone,UF,NDAR,DEmi,VDAR,RepEmi,DPag"},
    {"E01", "E", "XNome,indIEDest,IE,ISUF,IM,EMAIL"},
    {"E01", "E02", "CNPJ"},
    {"E01", "E03", "CPF"},
    {"E01", "E03a", "idEstrangeiro"},
    {"E05", "E05", "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone"},
    {"F01", "F", "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone,Email,IE"},
    {"F01", "F02", "CNPJ"},
    {"F01", "F02a", "CPF"},
    {"F01", "F02b", "XNome"},
    {"G01", "G", "XLgr,Nro,XCpl,XBairro,CMun,XMun,UF,CEP,CPais,XPais,Fone,Email,IE"},
    {"G01", "G02", "CNPJ"},
    {"G01", "G02a", "CPF"},
    {"G01", "G02b", "XNome"},
    {"G01", "GA02", "CNPJ"},
    {"G01", "GA03", "CPF"},
    {"H01", "H", "NItem,InfAdProd"},
    {"I01", "I", "CProd,CEAN,XProd,NCM,EXTIPI,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,VSeg,VDesc,VOutro,indTot,xPed,nItemPed,nFCI,indEscala,CNPJFab,cBenef"},
    {"I05A", "I05a", "NVE"},
    {"I05c", "I05c", "CEST"},
    {"I18", "I18", "NDI,DDI,XLocDesemb,UFDesemb,DDesemb,tpViaTransp,vAFRMM,tpIntermedio,CNPJ,UFTerceiro,CExportador"},
    {"I25", "I25", "NAdicao,NSeqAdic,CFabricante,VDescDI,nDraw"},
    {"I50", "I50", "nDraw"},
    {"I52", "I52", "nRE,chNFe,qExport"},
    {"I80", "I80", "nLote,qLote,dFab,dVal,cAgreg"},
    {"J01", "JA", "tpOp,chassi,cCor,xCor,pot,Cilin,pesoL,pesoB,NSerie,TpComb,NMotor,CMT,Dist,AnoMod,AnoFab,TpPint,TpVeic,EspVeic,VIN,CondVeic,CMod,cCorDENATRAN,lota,tpRest"},
    {"K01", "K", "cProdANVISA,xMotivoIsencao,vPMC"},
    {"L01", "L", "TpArma,NSerie,NCano,Descr"},
    {"LA", "LA", "cProdANP,descANP,pGLP,pGNn,pGNi,vPart,CODIF,qTemp,UFCons"},
    {"LA07", "LA07", "QBCProd,VAliqProd,VCIDE"},
    {"LA11", "LA11", "nBico,nBomba,nTanque,vEncIni,vEncFin"},
    {"LB", "LB", "nRECOPI"},
    {"M01", "M", "VTotTrib"},
    {"N01", "N", "|"},
    {"N02", "N02", "Orig,CST,ModBC,VBC,PICMS,VICMS,pFCP,vFCP"},
    {"N03", "N03", "Orig,CST,ModBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST"},
    {"N04", "N04", "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,VICMSDeson,MotDesICMS"},
    {"N05", "N05", "Orig,CST,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
    {"N06", "N06", "Orig,CST,vICMSDeson,MotDesICMS"},
    {"N07", "N07", "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMSOp,PDif,VICMSDif,VICMS,vBCFCP,pFCP,vFCP"},
    {"N08", "N08", "Orig,CST,VBCSTRet,pST,vICMSSubstituto,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,pRedBCEfet,vBCEfet,pICMSEfet,vICMSEfet"},
    {"N09", "N09", "Orig,CST,ModBC,PRedBC,VBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
    {"N10", "N10", "Orig,CST,ModBC,VBC,PRedBC,PICMS,VICMS,vBCFCP,pFCP,vFCP,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,vBCFCPST,pFCPST,vFCPST,VICMSDeson,MotDesICMS"},
    {"N10a", "N10a", "Orig,CST,ModBC,VBC,PRedBC,PICMS,VICMS,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST,pBCOp,UFST"},
    {"N10b", "N10b", "Orig,CST,vBCSTRet,pST,vICMSSubstituto,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,vBCSTDest,vICMSSTDest,pRedBCEfet,vBCEfet,pICMSEfet,vICMSEfet"},
    {"N10c", "N10c", "Orig,CSOSN,pCredSN,vCredICMSSN"},
    {"N10d", "N10d", "Orig,CSOSN"},
    {"N10e", "N10e", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST,pCredSN,vCredICMSSN"},
    {"N10f", "N10f", "Orig,CSOSN,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST"},
    {"N10g", "N10g", "Orig,CSOSN,vBCSTRet,pST,vICMSSubstituto,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,pRedBCEfet,vBCEfet,pICMSEfet,vICMSEfet"},
    {"N10h", "N10h", "Orig,CSOSN,modBC,vBC,pRedBC,pICMS,vICMS,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,vBCFCPST,pFCPST,vFCPST,pCredSN,vCredICMSSN"},
    {"NA", "NA", "vBCUFDest,vBCFCPUFDest,pFCPUFDest,pICMSUFDest,pICMSInter,pICMSInterPart,vFCPUFDest,vICMSUFDest,vICMSUFRemet"},
    {"O01", "O", "CNPJProd,CSelo,QSelo,CEnq"},
    {"O07", "O07", "CST,VIPI"},
    {"O07", "O10", "VBC,PIPI,VIPI"},
    {"O07", "O11", "QUnid,VUnid,VIPI"},
    {"O08", "O08", "CST"},
    {"P01", "P", "VBC,VDespAdu,VII,VIOF"},
    {"Q01", "Q", ""},
    {"Q02", "Q02", "CST,VBC,PPIS,VPIS"},
    {"Q03", "Q03", "CST,QBCProd,VAliqProd,VPIS"},
    {"Q04", "Q04", "CST"},
    {"Q05", "Q05", "CST,VPIS"},
    {"Q05", "Q07", "VBC,PPIS,VPIS"},
    {"Q05", "Q10", "QBCProd,VAliqProd"},
    {"R01", "R", "VPIS"},
    {"R01", "R02", "VBC,PPIS,VPIS"},
    {"R01", "R04", "QBCProd,VAliqProd,VPIS"},
    {"S01", "S", ""},
    {"S02", "S02", "CST,VBC,PCOFINS,VCOFINS"},
    {"S03", "S03", "CST,QBCProd,VAliqProd,VCOFINS"},
    {"S04", "S04", "CST"},
    {"S05", "S05", "CST,VCOFINS"},
    {"S05", "S07", "VBC,PCOFINS"},
    {"S05", "S09", "QBCProd,VAliqProd"},
    {"T01", "T", "VCOFINS"},
    {"T01", "T02", "VBC,PCOFINS"},
    {"T01", "T04", "QBCProd,VAliqProd"},
    {"U01", "U", "VBC,VAliq,VISSQN,CMunFG,CListServ,VDeducao,VOutro,VDescIncond,VDescCond,VISSRet,IndISS,CServico,CMun,CPais,NProcesso,IndIncentivo"},
    {"U50", "UA", "PDevol"},
    {"U60", "UA3", "vIPIDevol"},
    {"W01", "W", ""},
    {"W02", "W02", "vBC,vICMS,vICMSDeson,vFCP,vBCST,vST,vFCPST,vFCPSTRet,vProd,vFrete,vSeg,vDesc,vII,vIPI,vIPIDevol,vPIS,vCOFINS,vOutro,vNF,vTotTrib"},
    {"W04c", "W04c", "vFCPUFDest"},
    {"W04e", "W04e", "vICMSUFDest"},
    {"W04g", "W04g", "vICMSUFRemet"},
    {"W17", "W17", "VServ,VBC,VISS,VPIS,VCOFINS,dCompet,vDeducao,vOutro,vDescIncond,vDescCond,vISSRet,cRegTrib"},
    {"W23", "W23", "VRetPIS,VRetCOFINS,VRetCSLL,VBCIRRF,VIRRF,VBCRetPrev,VRetPrev"},
    {"X01", "X", "ModFrete"},
    {"X03", "X03", "XNome,IE,XEnder,XMun,UF"},
    {"X03", "X04", "CNPJ"},
    {"X03", "X05", "CPF"},
    {"X11", "X11", "VServ,VBCRet,PICMSRet,VICMSRet,CFOP,CMunFG"},
    {"X18", "X18", "Placa,UF,RNTC"},
    {"X22", "X22", "Placa,UF,RNTC"},
    {"X25a", "X25a", "Vagao"},
    {"X25b", "X25b", "Balsa"},
    {"X26", "X26", "QVol,Esp,Marca,NVol,PesoL,PesoB"},
    {"X26", "X33", "NLacre"},
    {"Y01", "Y", ""},
    {"Y02", "Y02", "NFat,VOrig,VDesc,VLiq"},
    {"Y07", "Y07", "NDup,DVenc,VDup"},
    {"YA01", "YA", ""},
    {"YA01a", "YA01", "indPag,tPag,vPag"},
    {"YA04", "YA04", "CNPJ,tBand,cAut"},
    {"YA09", "YA09", "vTroco"},
    {"Z01", "Z", "InfAdFisco,InfCpl"},
    {"Z04", "Z04", "XCampo,XTexto"},
    {"Z07", "Z07", "XCampo,XTexto"},
    {"Z10", "Z10", "NProc,IndProc"},
    {"ZA", "ZA", "UFSaidaPais,XLocExporta,XLocDespacho"},
    {"ZB", "ZB", "XNEmp,XPed,XCont"},
    {"ZC", "ZC", "Safra,Ref,QTotMes,QTotAnt,QTotGer,VFor,VTotDed,VLiqFor"},
    {"ZC04", "ZC04", "Dia,Qtde"},
    {"ZC10", "ZC10", "XDed,VDed"},
    {"ZD01", "ZD01", "CNPJ,xContato,email,fone"},
    {"ZD07", "ZD07", "idCSRT,hashCSRT"},
};

// The records of the older layouts, in order: "NAME" or "NAME(ID)" when the id differs from the name.
// Their fields are those of the record of the same name in layout 4.00 (B has fields of its own).
constexpr std::string_view kRegistros110 =
    "NOTA FISCAL(B01),A(B01),B(B01),B13(B12a),B14,C(C01),C02(C01),C02a(C01),C05,D(D01),E(E01),E02(E01),"
    "E03(E01),E05,F(F01),G(G01),H(H01),I(I01),I18,I25,J(J01),K(K01),L(L00),L01,L105,L109,L114,L117,M(M01),"
    "N(N01),N02,N03,N04,N05,N06,N07,N08,N09,N10,O(O01),O07,O10(O07),O11(O07),O08,P(P01),Q(Q01),Q02,Q03,Q04,"
    "Q05,Q07(Q05),Q10(Q05),R(R01),R02(R01),R04(R01),S(S01),S02,S03,S04,S05,S07(S05),S09(S05),T(T01),"
    "T02(T01),T04(T01),U(U01),W(W01),W02,W17,W23,X(X01),X03,X04(X03),X05(X03),X11,X18,X22,X26,X33,Y(Y01),"
    "Y02,Y07,Z(Z01),Z04,Z10,ZA(ZA01),ZB(ZB01)";
// Adds to the 1.10 list the B20 group, F02, F02a, G02, G02a, N10a to N10h and Z07. The literals
// join into one string, so each piece but the last must end in a comma; without it the last entry
// of one piece and the first of the next would be read as a single record.
constexpr std::string_view kRegistros200 =
    "NOTA FISCAL(B01),A(B01),B(B01),B13(B12a),B14,B20a,B20d,B20e,B20i,B20j,C(C01),C02(C01),C02a(C01),C05,"
    "D(D01),E(E01),E02(E01),E03(E01),E05,F(F01),F02(F01),F02a(F01),G(G01),G02(G01),G02a(G01),H(H01),I(I01),"
    "I18,I25,J(J01),K(K01),L(L00),L01,L105,L109,L114,L117,M(M01),N(N01),N02,N03,N04,N05,N06,N07,N08,N09,N10,"
    "N10a,N10b,N10c,N10d,N10e,N10f,N10g,N10h,O(O01),O07,O10(O07),O11(O07),O08,P(P01),Q(Q01),Q02,Q03,Q04,"
    "Q05,Q07(Q05),Q10(Q05),R(R01),R02(R01),R04(R01),S(S01),S02,S03,S04,S05,S07(S05),S09(S05),T(T01),"
    "T02(T01),T04(T01),U(U01),W(W01),W02,W17,W23,X(X01),X03,X04(X03),X05(X03),X11,X18,X22,X26,X33,Y(Y01),"
    "Y02,Y07,Z(Z01),Z04,Z07,Z10,ZA(ZA01),ZB(ZB01)";
// Here NOTA FISCAL carries the id B, as in 4.00, where the two older lists give it B01. The
// spelling of names matters: I05a(I05A) finds its fields only because kLayout400 names that row
// I05a.
constexpr std::string_view kRegistros310 =
    "NOTA FISCAL(B),A(B01),B(B01),BA02(BA),BA03,BA10,BA13,BA14,BA20,C(C01),C02(C01),C02a(C01),C05,D(D01),"
    "E(E01),E02(E01),E03(E01),E03a(E01),E05,F(F01),F02(F01),F02a(F01),G(G01),G02(G01),G02a(G01),GA02(G01),"
    "GA03(G01),H(H01),I(I01),I05a(I05A),I05c,I18,I25,I50,I52,JA(J01),K(K01),L(L01),LA,LA07,LB,M(M01),N(N01),"
    "N02,N03,N04,N05,N06,N07,N08,N09,N10,N10a,N10b,N10c,N10d,N10e,N10f,N10g,N10h,NA,O(O01),O07,O10(O07),"
    "O11(O07),O08,P(P01),Q(Q01),Q02,Q03,Q04,Q05,Q07(Q05),Q10(Q05),R(R01),R02(R01),R04(R01),S(S01),S02,S03,"
    "S04,S05,S07(S05),S09(S05),T(T01),T02(T01),T04(T01),U(U01),UA,W(W01),W02,W04c,W04e,W04g,W17,W23,X(X01),"
    "X03,X04(X03),X05(X03),X11,X18,X22,X26,X33(X26),Y(Y01),Y02,Y07,YA,Z(Z01),Z04,Z07,Z10,ZA,ZB,ZC,ZC04,ZC10";

// Record B cannot borrow from kLayout400, because its fields and their order changed with each
// version. The order given here is the column order of the finished line.
constexpr std::string_view kCamposB110 =
    "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,ProcEmi,VerProc";
// Differs from 1.10 by hSaiEnt after dSaiEnt and by dhCont and xJust at the end.
constexpr std::string_view kCamposB200 =
    "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,hSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,ProcEmi,"
    "VerProc,dhCont,xJust";
// The dh fields replace the separate dates and hour, and idDest, indFinal and indPres come in.
// Apart from indPag this matches the B row of 4.00, where indPag has moved to record YA01.
constexpr std::string_view kCamposB310 =
    "cUF,cNF,NatOp,indPag,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,indFinal,"
    "indPres,procEmi,verProc,dhCont,xJust";

// Collects the layout text line by line. Calls append in order and nothing is sorted or checked
// for duplicates, so the caller decides the sequence of records.
class Construtor {
 public:
  // A record's name ends in the eleventh column when its id leaves room for that.
  static std::string inicio(std::string_view id, std::string_view nome) {
    std::string l = "<" + std::string(id) + ">";
    const size_t ocupado = l.size() + nome.size();
    // The blanks go between id and name. For C01 and C02 the id part takes 5 characters and the
    // name 3, so 3 blanks bring the line to 11. The test also guards the unsigned subtraction: B
    // with NOTA FISCAL already takes 14, and 11 - 14 would wrap to a huge count.
    if (ocupado < 11) l.append(11 - ocupado, ' ');
    l += nome;
    return l;
  }
  // A line of fixed values ("A|4.00|^id^").
  void fixa(std::string_view id, std::string_view nome, std::string_view valores) {
    LoadLayout(inicio(id, nome) + std::string(valores));
  }
  // Turns a comma list into placeholders, each a "|", the field name and a closing "¨". With id
  // C01, name C02 and field CNPJ the line becomes "<C01>   C02|CNPJ¨". An empty list leaves just
  // the id and name, with no "|" at all.
  void linha(std::string_view id, std::string_view nome, std::string_view campos) {
    std::string l = inicio(id, nome);
    // The lone "|" is a marker, not a field: record N gets a bare separator at its end and no "¨".
    // Passed through the loop below it would come out as "||¨".
    if (campos == "|") {
      l += '|';
    } else {
      size_t i = 0;
      while (i < campos.size()) {
        size_t fim = campos.find(',', i);
        if (fim == std::string_view::npos) fim = campos.size();
        l += '|';
        l += campos.substr(i, fim - i);
        // Written as its two UTF-8 bytes, so the result does not depend on the encoding of the
        // source; code that measures the mark in bytes must count two.
        l += "\xC2\xA8";  // "¨"
        i = fim + 1;
      }
    }
    LoadLayout(l);
  }
  // One line, upper-cased and followed by LF and CR.
  void LoadLayout(std::string_view l) {
    // Upper-casing the whole line here evens out the mixed spellings of the tables, such as XNome
    // and cUF, and also turns ^id^ into ^ID^. Lookups by name happen before this step and
    // therefore still depend on letter case.
    texto_ += platform::upper(l);
    // LF comes first, so splitting the result at CR LF pairs would find no boundary: each CR is
    // followed by the "<" of the next line or by the end of the text.
    texto_ += "\n\r";
  }
  // Moves the text out rather than copying it, which is why it can be called only on an expiring
  // builder, through std::move. It must be the last call on that builder.
  std::string texto() && { return std::move(texto_); }

 private:
  std::string texto_;
};

// Finds a record's fields by exact name with a linear search; the id is not compared, since it may
// differ between versions, as with ZA(ZA01) in 2.00 and plain ZA in 4.00.
std::string_view camposDe400(std::string_view nome) {
  for (const auto& r : kLayout400)
    if (r.nome == nome) return r.campos;
  // An empty result covers both a name that kLayout400 does not have and, from the loop above, a
  // row listed without fields, such as Q. The caller treats the two alike and writes the line
  // without placeholders.
  return {};
}

std::string layoutAntigo(std::string_view versao, std::string_view registros, std::string_view camposB) {
  Construtor c;
  size_t i = 0;
  while (i < registros.size()) {
    size_t fim = registros.find(',', i);
    if (fim == std::string_view::npos) fim = registros.size();
    const std::string_view entrada = registros.substr(i, fim - i);
    // Moves past the comma before the entry is examined; after the last entry this lands beyond
    // the end and stops the loop.
    i = fim + 1;
    const size_t par = entrada.find('(');
    const std::string_view nome = entrada.substr(0, par);
    // The 2 taken off stands for the two parentheses. In C02(C01) the "(" is at 3 and the size is
    // 8, so 3 characters from position 4 give C01. An entry without parentheses uses its name as
    // id.
    const std::string_view id = par == std::string_view::npos ? nome : entrada.substr(par + 1, entrada.size() - par - 2);
    // These two lines carry fixed values instead of field placeholders and have no row in
    // kLayout400, so they are caught before the lookup.
    if (nome == "NOTA FISCAL")
      c.fixa(id, nome, "|1");
    else if (nome == "A")
      c.fixa(id, nome, "|" + std::string(versao) + "|^id^");
    else if (nome == "B")
      c.linha(id, nome, camposB);
    else
      c.linha(id, nome, camposDe400(nome));
  }
  return std::move(c).texto();
}

}  // namespace

// The version must match one of the four texts exactly, so "4.0" counts as unknown.
std::string CarregarLayoutTXT(std::string_view Versao) {
  if (Versao == "1.10") return layoutAntigo(Versao, kRegistros110, kCamposB110);
  if (Versao == "2.00") return layoutAntigo(Versao, kRegistros200, kCamposB200);
  if (Versao == "3.10") return layoutAntigo(Versao, kRegistros310, kCamposB310);
  // An unknown version gives an empty text rather than an exception; the caller has to test for
  // it, since an empty layout in Gerador means that TXT output is off.
  if (Versao != "4.00") return {};
  Construtor c;
  c.fixa("B", "NOTA FISCAL", "|1");
  c.fixa("B01", "A", "|4.00|^id^");
  for (const auto& r : kLayout400) c.linha(r.id, r.nome, r.campos);
  return std::move(c).texto();
}

}  // namespace fiscal::nfe
