// Header groups of the NF-e writer: ide with its referenced documents, emit, avulsa, dest,
// retirada, entrega, autXML and agropecuario, and the municipality adjustment of the addresses.

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/municipios_dfe.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

// Writes the first groups of the NF-e from the document tree in c.nfe, field by field, through the
// shared context c. Its writer G opens and closes groups, while Campo and Str write the fields
// with their ID, size limits and required or optional state. The order of the calls is the order
// of the XML, so moving a line moves an element. Validity checks sit beside the writes and report
// through Alerta instead of changing what is written. Addresses of emit, dest and retirada pass
// through AjustarMunicipioUF before their group opens, and layout differences are decided in place
// with c.v.
constexpr std::string_view kDescUF = "Código IBGE da UF";
constexpr std::string_view kDescAAMM = "Ano e Mês";
constexpr std::string_view kDescModelo = "Modelo do Documento Fiscal";
constexpr std::string_view kDescSerie = "Série do Documento Fiscal";
constexpr std::string_view kDescNumero = "Numero do Documento Fiscal";
constexpr std::string_view kDescChaveNFe = "Chave de acesso das NF-e referenciadas";
constexpr std::string_view kDescIE = "Inscrição Estadual";
constexpr std::string_view kDescCMun = "Código IBGE do município";
constexpr std::string_view kDescSiglaUF = "Sigla da UF";
constexpr std::string_view kDescPais = "Código do País";
// Takes the place of the recipient's own name in GerarDest when tpAmb is taHomologacao, so the
// xNome held in the tree does not reach the XML there.
constexpr std::string_view kHomologacaoDest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// A date-time whose date is the zero date (or the serial day 0) is empty, whatever its time.
bool temData(const DateTime& d) { return !d.date.isNull() && d.date != platform::Date(1899, 12, 30); }

// "ISENTO" as it is, any other registration as its digits.
std::string inscricao(const std::string& IE) { return IE == "ISENTO" ? IE : platform::onlyDigits(IE); }

// Adds the common "invalid" alert when a check made by the caller has failed. It neither writes
// nor withholds the field, so it is called next to the Campo call with the same ID and tag, which
// lets the alert point at the element concerned.
void invalido(ContextoNFeW& c, std::string_view ID, std::string_view TAG, std::string_view desc, bool ok) {
  if (!ok) c.Alerta(ID, TAG, desc, ERR_MSG_INVALIDO);
}

// One referenced document may name several references; the layout's NFref holds exactly one, so
// each gets an NFref group of its own, in this order.
void gerarRefNFe(ContextoNFeW& c, const NFrefCollectionItem& r) {
  // The item's refNFe wins over refNFeSig: when both are filled, the second one is not written.
  // GerarIdeNFref calls this when at least one of them is non-empty, so the else branch can rely
  // on refNFeSig holding something.
  c.G.wGrupo("NFref", "B12a");
  if (!r.refNFe.empty()) {
    c.Campo(tcEsp, "B13", "refNFe", 44, 44, kReq, platform::onlyDigits(r.refNFe), kDescChaveNFe);
    invalido(c, "B13", "refNFe", kDescChaveNFe, fiscal::ValidarChave(r.refNFe));
  } else {
    c.Campo(tcEsp, "B13", "refNFeSig", 44, 44, kReq, platform::onlyDigits(r.refNFeSig), kDescChaveNFe);
  }
  c.G.wGrupo("/NFref");
}

// Both groups are opened and closed here, so the caller needs no state between references. The
// period and model checks call Alerta directly instead of invalido because they have messages of
// their own, and the model check also depends on the layout version in c.Versao.
void gerarRefNF(ContextoNFeW& c, const RefNF& r) {
  c.G.wGrupo("NFref", "B12a");
  c.G.wGrupo("refNF", "B14");
  c.Campo(tcInt, "B15", "cUF", 2, 2, kReq, r.cUF, kDescUF);
  invalido(c, "B15", "cUF", kDescUF, fiscal::ValidarCodigoUF(r.cUF));
  c.Campo(tcEsp, "B16", "AAMM", 4, 4, kReq, r.AAMM, kDescAAMM);
  if (!fiscal::ValidarAAMM(r.AAMM)) c.Alerta("B16", "AAMM", kDescAAMM, kMsgPeriodoInvalido);
  c.G.wCampoCNPJ("B17", r.CNPJ, 1058, true);
  c.Campo(tcInt, "B18", "mod", 2, 2, kReq, r.modelo, kDescModelo);
  if (!fiscal::ValidarMod(r.modelo, c.Versao)) c.Alerta("B18", "mod", kDescModelo, kMsgModeloInvalido);
  c.Campo(tcInt, "B19", "serie", 1, 3, kReq, r.serie, kDescSerie);
  c.Campo(tcInt, "B20", "nNF", 1, 9, kReq, r.nNF, kDescNumero);
  c.G.wGrupo("/refNF");
  c.G.wGrupo("/NFref");
}

// Same shape as gerarRefNF, but the issuer may be identified by CNPJ or CPF, hence the two IDs
// B20d and B20e for one value, and a state registration is required as well.
void gerarRefNFP(ContextoNFeW& c, const RefNFP& r) {
  c.G.wGrupo("NFref", "B12a");
  c.G.wGrupo("refNFP", "B20a");
  c.Campo(tcInt, "B20b", "cUF", 2, 2, kReq, r.cUF, kDescUF);
  invalido(c, "B20b", "cUF", kDescUF, fiscal::ValidarCodigoUF(r.cUF));
  c.Campo(tcEsp, "B20c", "AAMM", 4, 4, kReq, r.AAMM, kDescAAMM);
  if (!fiscal::ValidarAAMM(r.AAMM)) c.Alerta("B20c", "AAMM", kDescAAMM, kMsgPeriodoInvalido);
  c.G.wCampoCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true);
  c.Str("B20f", "IE", 1, 14, kReq, r.IE, kDescIE);
  c.Campo(tcInt, "B20f", "mod", 2, 2, kReq, r.modelo, kDescModelo);
  c.Campo(tcInt, "B20g", "serie", 1, 3, kReq, r.serie, kDescSerie);
  c.Campo(tcInt, "B20h", "nNF", 1, 9, kReq, r.nNF, kDescNumero);
  c.G.wGrupo("/refNFP");
  c.G.wGrupo("/NFref");
}

// Unlike the other references, the key stands directly inside NFref with no inner group.
// Punctuation is stripped for the written value, while ValidarChave receives the key as the tree
// holds it.
void gerarRefCTe(ContextoNFeW& c, const std::string& refCTe) {
  constexpr std::string_view desc = "Chave de acesso do CT-e referenciado";
  c.G.wGrupo("NFref", "B12a");
  c.Campo(tcEsp, "B20i", "refCTe", 44, 44, kReq, platform::onlyDigits(refCTe), desc);
  invalido(c, "B20i", "refCTe", desc, fiscal::ValidarChave(refCTe));
  c.G.wGrupo("/NFref");
}

// nCOO is text, so GerarIdeNFref takes a non-empty value as the sign that this reference exists; a
// value such as "000000" therefore still produces the group.
void gerarRefECF(ContextoNFeW& c, const RefECF& r) {
  c.G.wGrupo("NFref", "B12a");
  c.G.wGrupo("refECF", "B20j");
  c.Campo(tcStr, "B20k", "mod", 2, 2, kReq, ECFModRefToStr(r.modelo), kDescModelo);
  c.Campo(tcInt, "B20l", "nECF", 3, 3, kReq, r.nECF, "Número de ordem seqüencial do ECF");
  c.Campo(tcInt, "B20m", "nCOO", 6, 6, kReq, r.nCOO, "Número do Contador de Ordem de Operação - COO");
  c.G.wGrupo("/refECF");
  c.G.wGrupo("/NFref");
}

// Field IDs of retirada (F) and entrega (G).
struct IdsLocal {
  // The two tables below fill these members by position, so a member added or moved here must be
  // added or moved in both. All members have the same type and the compiler cannot notice a swap.
  // For example, the ninth member, cMun, receives F07 for retirada and G07 for entrega.
  std::string_view grupo, CNPJ, CPF, xNome, xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais,
      fone, email, IE;
};
constexpr IdsLocal kIdsRetirada{"F01", "F02", "F02a", "F02b", "F03", "F04", "F05", "F06", "F07",
                                "F08", "F09", "F10", "F11", "F12", "F13", "F14", "F15"};
constexpr IdsLocal kIdsEntrega{"G01", "G02", "G02a", "G02b", "G03", "G04", "G05", "G06", "G07",
                               "G08", "G09", "G10", "G11", "G12", "G13", "G14", "G15"};

// Shared body of retirada and entrega, which differ in tag, field IDs and whether the municipality
// is adjusted. State, city and code are copied to locals first, so the adjustment changes the XML
// and leaves the tree as it was.
void gerarLocal(ContextoNFeW& c, std::string_view tag, const Local& l, const IdsLocal& id, bool ajustar) {
  std::string UF = l.UF;
  std::string xMun = l.xMun;
  int cMun = l.cMun;
  // The country passed here is that of the issuer's address, not the cPais of this location, which
  // is written further down as it stands.
  if (ajustar) AjustarMunicipioUF(c, UF, xMun, cMun, c.nfe.Emit.EnderEmit.cPais, l.UF, l.xMun, l.cMun);

  c.G.wGrupo(tag, id.grupo);
  c.G.wCampoCNPJCPF(id.CNPJ, id.CPF, l.CNPJCPF, true, false);
  c.Str(id.xNome, "xNome", 2, 60, kOpt, l.xNome, "Razão social ou Nome");
  c.Str(id.xLgr, "xLgr", 2, 60, kReq, l.xLgr, "Logradouro");
  c.Str(id.nro, "nro", 1, 60, kReq, l.nro, "Número do Logradouro");
  c.Str(id.xCpl, "xCpl", 1, 60, kOpt, l.xCpl, "Complemento");
  c.Str(id.xBairro, "xBairro", 1, 60, kReq, l.xBairro, "Bairro");
  c.Campo(tcInt, id.cMun, "cMun", 1, 7, kReq, cMun, kDescCMun);
  invalido(c, id.cMun, "cMun", kDescCMun, fiscal::ValidarMunicipio(cMun));
  c.Str(id.xMun, "xMun", 2, 60, kReq, xMun, "Nome do município");
  c.Campo(tcStr, id.UF, "UF", 2, 2, kReq, UF, kDescSiglaUF);
  invalido(c, id.UF, "UF", kDescSiglaUF, fiscal::ValidarUF(UF));
  c.Campo(tcInt, id.CEP, "CEP", 8, 8, kOpt, l.CEP, "CEP");
  c.Campo(tcInt, id.cPais, "cPais", 2, 4, kOpt, l.cPais, kDescPais);
  // A cPais of 0 means no country was given, so the optional field raises no invalid alert.
  // ValidarCodigoPais returns a number rather than a boolean; comparing with 1 keeps other
  // non-zero results from counting as valid.
  if (l.cPais > 0) invalido(c, id.cPais, "cPais", kDescPais, fiscal::ValidarCodigoPais(l.cPais) == 1);
  c.Str(id.xPais, "xPais", 2, 60, kOpt, l.xPais, "Nome do País");
  c.Campo(tcStr, id.fone, "fone", 6, 14, kOpt, platform::onlyDigits(l.fone), "Telefone");
  c.Str(id.email, "email", 1, 60, kOpt, l.Email, "Endereço de E-mail");
  // "ISENTO" contains no digits, so onlyDigits would turn it into an empty string and the
  // exemption would be lost. It is therefore written as it is and as a required field, while a
  // numeric registration is optional and needs at least two characters.
  if (l.IE == "ISENTO")
    c.Campo(tcStr, id.IE, "IE", 0, 14, kReq, l.IE, kDescIE);
  else
    c.Campo(tcStr, id.IE, "IE", 2, 14, kOpt, platform::onlyDigits(l.IE), kDescIE);
  c.G.wGrupo(std::string("/") + std::string(tag));
}

}  // namespace

// Chooses the state, city name and city code an address will show. The v parameters are the values
// from the tree, and xUF, xMun and cMun are outputs, overwritten on both paths of the country
// test, so whatever they held before the call does not matter.
void AjustarMunicipioUF(const ContextoNFeW& c, std::string& xUF, std::string& xMun, int& cMun, int cPais,
                        const std::string& vxUF, const std::string& vxMun, int vcMun) {
  // Only 1058, Brazil, keeps the address's own values. Any other number, 0 included, gives code
  // 9999999, city EXTERIOR and state EX, whatever the tree holds.
  if (cPais == 1058) {
    cMun = vcMun;
    xMun = vxMun;
    xUF = vxUF;
  } else {
    cMun = 9999999;
    xMun = "EXTERIOR";
    xUF = "EX";
  }
  // The country rule above applies with or without this option; what the option adds is completing
  // a missing code or name from the city table.
  if (!c.Opcoes.NormatizarMunicipios) return;
  // An empty std::function converts to false, which selects the shared look-up of the vocabulary.
  // Without that test, calling an empty one would throw std::bad_function_call.
  const ConsultaMunicipios& m = c.Opcoes.Municipios;
  const std::string& path = c.Opcoes.PathArquivoMunicipios;
  // At most one of the two look-ups runs. Code 0 with a city name is resolved to a code; a code
  // with an empty name is resolved to a name, and that look-up also receives xUF to fill in the
  // state. When both are missing the first branch is taken, so the name stays empty. A foreign
  // address, with 9999999 and EXTERIOR, matches neither condition.
  if (cMun == 0 && xMun != "EXTERIOR") {
    cMun = m.ObterCodigoMunicipio ? m.ObterCodigoMunicipio(xMun, xUF, path)
                                  : fiscal::ObterCodigoMunicipio(xMun, xUF, path);
  } else if (xMun.empty() && cMun != 9999999) {
    // The look-up's errors reach the caller.
    xMun = m.ObterNomeMunicipio ? m.ObterNomeMunicipio(cMun, xUF, path)
                                : fiscal::ObterNomeMunicipio(cMun, xUF, path, true);
  }
}

// Each kind of reference has one field that tells whether it is filled: text that is not empty, or
// an nNF above 0. A refNF with state, period and series but nNF 0 is therefore left out without an
// alert. The tests are independent, not alternatives.
void GerarIdeNFref(ContextoNFeW& c) {
  const NFrefCollection& lista = c.nfe.Ide.NFref;
  for (const NFrefCollectionItem& r : lista) {
    if (!r.refNFe.empty() || !r.refNFeSig.empty()) gerarRefNFe(c, r);
    if (r.RefNF.nNF > 0) gerarRefNF(c, r.RefNF);
    if (r.RefNFP.nNF > 0) gerarRefNFP(c, r.RefNFP);
    if (!r.refCTe.empty()) gerarRefCTe(c, r.refCTe);
    if (!r.RefECF.nCOO.empty()) gerarRefECF(c, r.RefECF);
  }
  c.Ocorrencias("B12a", "NFref", "Quantidade de Documento Fiscal", lista.Count(), 999);
}

// Writes ide in layout order. Older layouts differ in more than added fields: dates change name
// and format, and the NFref groups change place, so GerarIdeNFref is called from two points whose
// conditions exclude each other.
void GerarIde(ContextoNFeW& c) {
  const Ide& ide = c.nfe.Ide;
  c.G.wGrupo("ide", "B01");
  c.Campo(tcInt, "B02", "cUF", 2, 2, kReq, ide.cUF, kDescUF);
  invalido(c, "B02", "cUF", kDescUF, fiscal::ValidarCodigoUF(ide.cUF));
  // The code is padded with zeros to its fixed width of eight: 1234 is written as 00001234.
  c.Campo(tcStr, "B03", "cNF", 8, 8, kReq, IntToStrZero(ide.cNF, 8), "Código do Documento Fiscal");
  c.Str("B04", "natOp", 1, 60, kReq, ide.natOp, "Descrição da Natureza da Operação");
  // From layout 4.00 on the payment indicator is not part of ide; Gerarpag writes it inside each
  // detPag instead.
  if (!c.v(4.0)) c.Campo(tcStr, "B05", "indPag", 1, 1, kReq, IndpagToStr(ide.indPag), "Indicador da forma de pagamento");
  c.Campo(tcInt, "B06", "mod", 2, 2, kReq, ide.modelo, kDescModelo);
  c.Campo(tcInt, "B07", "serie", 1, 3, kReq, ide.serie, kDescSerie);
  c.Campo(tcInt, "B08", "nNF", 1, 9, kReq, ide.nNF, kDescNumero);
  constexpr std::string_view descEmi = "Data de emissão";
  constexpr std::string_view descSaiEnt = "Data de saída ou entrada da mercadoria/produto";
  if (c.v(3.0)) {
    // An empty required date is written empty and raises the required-field alert, never as the
    // date-time of year zero.
    c.Campo(tcStr, "B09", "dhEmi", 25, 25, kReq, temData(ide.dEmi) ? c.DataHoraZonada(ide.dEmi) : "", descEmi);
    // The exit or entry date-time is written for model 55 alone, and an empty one is left out
    // without an alert, unlike the required dhEmi.
    if (ide.modelo == 55 && temData(ide.dSaiEnt))
      c.Campo(tcStr, "B10", "dhSaiEnt", 25, 25, kOpt, c.DataHoraZonada(ide.dSaiEnt), descSaiEnt);
  } else {
    c.Campo(tcDat, "B09", "dEmi", 10, 10, kReq, ide.dEmi, descEmi);
    c.Campo(tcDat, "B10", "dSaiEnt", 10, 10, kOpt, ide.dSaiEnt, descSaiEnt);
    // In the older layouts the time is a separate field, and it is written only when there is a
    // date for it to belong to.
    if (temData(ide.dSaiEnt))
      c.Campo(tcHor, "B10a", "hSaiEnt", 8, 8, kOpt, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
  }
  c.Campo(tcStr, "B11", "tpNF", 1, 1, kReq, tpNFToStr(ide.tpNF), "Tipo do Documento Fiscal");
  if (c.v(3.0)) c.Campo(tcStr, "B11a", "idDest", 1, 1, kReq, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
  c.Campo(tcInt, "B12", "cMunFG", 7, 7, kReq, ide.cMunFG, "Código do Município FG");
  invalido(c, "B12", "cMunFG", "Código do Município FG", fiscal::ValidarMunicipio(ide.cMunFG));
  // Before layout 3.00 the referenced documents stand between cMunFG and tpImp. GerarIdeNFref
  // opens groups under B12a, so IDNivel is put back to the B01 of ide before its remaining fields
  // are written.
  if (!c.v(3.0)) {
    GerarIdeNFref(c);
    c.G.IDNivel = "B01";
  }
  c.Campo(tcStr, "B21", "tpImp", 1, 1, kReq, TpImpToStr(ide.tpImp), "Formato de Impressão do Documento Auxiliar");
  c.Campo(tcStr, "B22", "tpEmis", 1, 1, kReq, TpEmisToStr(ide.tpEmis), "Tipo de Emissão");
  c.Campo(tcInt, "B23", "cDV", 1, 1, kReq, ide.cDV, "Digito Verificador");
  c.Campo(tcStr, "B24", "tpAmb", 1, 1, kReq, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
  c.Campo(tcStr, "B25", "finNFe", 1, 1, kReq, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
  if (c.v(3.0)) {
    c.Campo(tcStr, "B25a", "indFinal", 1, 1, kReq, ConsumidorFinalToStr(ide.indFinal),
            "Indicador de Operação com Consumidor Final");
    c.Campo(tcStr, "B25b", "indPres", 1, 1, kReq, PresencaCompradorToStr(ide.indPres),
            "Indicador de Presença do Consumidor Final");
  }
  if (c.v(4.0))
    c.Campo(tcStr, "B25b", "indIntermed", 1, 1, kOpt, IndIntermedToStr(ide.indIntermed),
            "Indicador de Intermediador/marketplace");
  c.Campo(tcStr, "B26", "procEmi", 1, 1, kReq, procEmiToStr(ide.procEmi), "Processo de emissão do DF-e");
  c.Str("B27", "verProc", 1, 20, kReq, ide.verProc, "Versão do processo de emissão");
  // Either value alone is enough to open the contingency part, and then both fields are required.
  // A justification without a date thus yields an empty dhCont and its alert, instead of silently
  // leaving the pair out.
  if (temData(ide.dhCont) || !ide.xJust.empty()) {
    constexpr std::string_view descCont = "Data e Hora da entrada em contingência";
    const bool temCont = temData(ide.dhCont);
    // The width follows the format: date, T and time take 10 + 1 + 8 = 19 characters, and an
    // offset such as -03:00 brings them to 25 from layout 3.00 on.
    if (c.v(3.0))
      c.Campo(tcStr, "B28", "dhCont", 25, 25, kReq, temCont ? c.DataHoraZonada(ide.dhCont) : "", descCont);
    else
      c.Campo(tcStr, "B28", "dhCont", 19, 19, kReq,
              temCont ? platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", ide.dhCont) : "", descCont);
    c.Str("B29", "xJust", 1, 256, kReq, ide.xJust, "Justificativa da entrada em contingência");
  }
  // From layout 3.00 on the referenced documents come last, after procEmi, verProc and any
  // contingency fields.
  if (c.v(3.0)) {
    GerarIdeNFref(c);
    c.G.IDNivel = "B01";
  }
  c.G.wGrupo("/ide");
}

void GerarEmitEnderEmit(ContextoNFeW& c) {
  const enderEmit& e = c.nfe.Emit.EnderEmit;
  std::string UF, xMun;
  int cMun = 0;
  // Passing 1058 instead of the tree's country keeps the issuer's own city and state even when
  // cPais is unset, and agrees with the fixed cPais written below.
  AjustarMunicipioUF(c, UF, xMun, cMun, 1058, e.UF, e.xMun, e.cMun);
  c.G.wGrupo("enderEmit", "C05");
  c.Str("C06", "xLgr", 2, 60, kReq, e.xLgr, "Logradouro");
  c.Str("C07", "nro", 1, 60, kReq, e.nro, "Número do Logradouro");
  c.Str("C08", "xCpl", 1, 60, kOpt, e.xCpl, "Complemento");
  c.Str("C09", "xBairro", 2, 60, kReq, e.xBairro, "Bairro");
  c.Campo(tcInt, "C10", "cMun", 1, 7, kReq, cMun, kDescCMun);
  invalido(c, "C10", "cMun", kDescCMun, fiscal::ValidarMunicipio(cMun));
  c.Str("C11", "xMun", 2, 60, kReq, xMun, "Nome do município");
  c.Campo(tcStr, "C12", "UF", 2, 2, kReq, UF, kDescSiglaUF);
  invalido(c, "C12", "UF", kDescSiglaUF, fiscal::ValidarUF(UF));
  c.Campo(tcInt, "C13", "CEP", 8, 8, kReq, e.CEP, "CEP");
  // The issuer is in Brazil, whatever the tree's country holds.
  c.Campo(tcInt, "C14", "cPais", 4, 4, kOpt, 1058, kDescPais);
  c.Str("C15", "xPais", 1, 60, kOpt, e.xPais, "Nome do País");
  c.Campo(tcStr, "C16", "fone", 6, 14, kOpt, platform::onlyDigits(e.fone), "Telefone");
  c.G.wGrupo("/enderEmit");
}

void GerarEmit(ContextoNFeW& c) {
  const Emit& e = c.nfe.Emit;
  c.G.wGrupo("emit", "C01");
  c.G.wCampoCNPJCPF("C02", "C02a", e.CNPJCPF, true, true);
  c.Str("C03", "xNome", 2, 60, kReq, e.xNome, "Razão social ou Nome");
  c.Str("C04", "xFant", 1, 60, kOpt, e.xFant, "Nome fantasia");
  GerarEmitEnderEmit(c);
  // GerarEmitEnderEmit opened its own group under C05; the level returns to C01 for the fields of
  // emit that follow the address.
  c.G.IDNivel = "C01";
  // The minimum size is 0 although the field is required, so the tag has a place for a
  // registration that inscricao reduces to nothing. A value such as 12.345-6 is written as 123456.
  c.Campo(tcStr, "C17", "IE", 0, 14, kReq, inscricao(e.IE), kDescIE);
  c.Campo(tcStr, "C18", "IEST", 2, 14, kOpt, e.IEST, "Inscrição Estadual do Substituto tributário");
  c.Str("C19", "IM", 1, 15, kOpt, e.IM, "Inscrição Municipal");
  // CNAE accompanies the municipal registration: without IM it is left out, even if the tree has
  // it filled.
  if (!e.IM.empty())
    c.Campo(tcStr, "C20", "CNAE", 7, 7, kOpt, e.CNAE, "Classificação Nacional de Atividades Econômicas");
  if (c.v(2.0)) c.Campo(tcStr, "C21", "CRT", 1, 1, kReq, CRTToStr(e.CRT), "Código de Regime Tributário");
  c.G.wGrupo("/emit");
}

// Nothing here tests whether the tree holds such data, so calling this is what decides that the
// group exists.
void GerarAvulsa(ContextoNFeW& c) {
  const Avulsa& a = c.nfe.Avulsa;
  c.G.wGrupo("avulsa", "D01");
  c.Campo(tcStr, "D02", "CNPJ", 14, 14, kReq, a.CNPJ, "CNPJ(MF)");
  c.Str("D03", "xOrgao", 1, 60, kReq, a.xOrgao, "Orgão emitente");
  c.Str("D04", "matr", 1, 60, kReq, a.matr, "Matrícula do agente");
  c.Str("D05", "xAgente", 1, 60, kReq, a.xAgente, "Nome do agente");
  c.Campo(tcStr, "D06", "fone", 6, 14, kOpt, platform::onlyDigits(a.fone), "Telefone");
  c.Campo(tcStr, "D07", "UF", 2, 2, kReq, a.UF, kDescSiglaUF);
  invalido(c, "D07", "UF", kDescSiglaUF, fiscal::ValidarUF(a.UF));
  c.Str("D08", "nDAR", 1, 60, kOpt, a.nDAR, "Número do Documento Arrecadação de Receita");
  c.Campo(tcDat, "D09", "dEmi", 10, 10, kOpt, a.dEmi, "Data de emissão");
  c.Campo(tcDe2, "D10", "vDAR", 1, 15, kOpt, a.vDAR, "Valor total constante no Documento de arrecadação de Receita");
  c.Str("D11", "repEmi", 1, 60, kReq, a.repEmi, "Repartição Fiscal emitente");
  c.Campo(tcDat, "D12", "dPag", 10, 10, kOpt, a.dPag, "Data de pagamento do Documento de Arrecadação");
  c.G.wGrupo("/avulsa");
}

// Writes the recipient's address and hands the adjusted state back through UF. For a foreign
// recipient cMun, xMun and UF carry the substitute values, while E14 still shows the country code
// from the tree.
void GerarDestEnderDest(ContextoNFeW& c, std::string& UF) {
  const enderDest& e = c.nfe.Dest.EnderDest;
  std::string xMun;
  int cMun = 0;
  AjustarMunicipioUF(c, UF, xMun, cMun, e.cPais, e.UF, e.xMun, e.cMun);
  c.G.wGrupo("enderDest", "E05");
  c.Str("E06", "xLgr", 2, 60, kReq, e.xLgr, "Logradouro");
  c.Str("E07", "nro", 1, 60, kReq, e.nro, "Número do Logradouro");
  c.Str("E08", "xCpl", 1, 60, kOpt, e.xCpl, "Complemento");
  c.Str("E09", "xBairro", 1, 60, kReq, e.xBairro, "Bairro");
  c.Campo(tcInt, "E10", "cMun", 1, 7, kReq, cMun, kDescCMun);
  invalido(c, "E10", "cMun", kDescCMun, fiscal::ValidarMunicipio(cMun));
  c.Str("E11", "xMun", 2, 60, kReq, xMun, "Nome do município");
  c.Campo(tcStr, "E12", "UF", 2, 2, kReq, UF, kDescSiglaUF);
  invalido(c, "E12", "UF", kDescSiglaUF, fiscal::ValidarUF(UF));
  c.Campo(tcInt, "E13", "CEP", 8, 8, kOpt, e.CEP, "CEP");
  c.Campo(tcInt, "E14", "cPais", 2, 4, kOpt, e.cPais, kDescPais);
  if (e.cPais > 0) invalido(c, "E14", "cPais", kDescPais, fiscal::ValidarCodigoPais(e.cPais) == 1);
  c.Str("E15", "xPais", 2, 60, kOpt, e.xPais, "Nome do País");
  c.Campo(tcStr, "E16", "fone", 6, 14, kOpt, platform::onlyDigits(e.fone), "Telefone");
  c.G.wGrupo("/enderDest");
}

void GerarDest(ContextoNFeW& c) {
  // The reference is not const because the indicator of older layouts is stored back into the tree
  // further down.
  Dest& d = c.nfe.Dest;
  const bool modelo55 = c.nfe.Ide.modelo == 55;
  c.G.wGrupo("dest", "E01");
  // From layout 3.00 on a recipient counts as foreign if it has a foreign identification or a
  // country other than 0 and 1058. The country alone suffices, which is why idEstrangeiro accepts
  // zero characters. A cPais of 0 counts as not informed, so such a recipient gets CNPJ or CPF.
  if (c.v(3.0) && (!d.idEstrangeiro.empty() || (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058)))
    c.Str("E03a", "idEstrangeiro", 0, 20, kReq, d.idEstrangeiro, "Documento de Identificação do Estrangeiro");
  else
    c.G.wCampoCNPJCPF("E02", "E03", d.CNPJCPF, modelo55, true);
  c.Str("E04", "xNome", 2, 60, modelo55 ? kReq : kOpt,
        c.nfe.Ide.tpAmb == taHomologacao ? std::string_view(kHomologacaoDest) : std::string_view(d.xNome),
        "Razão social ou Nome");
  // Model 55 gets the address even when it is blank, so that its required fields raise their
  // alerts; for other models a filled street is what brings the address in.
  if (modelo55 || !d.EnderDest.xLgr.empty()) {
    std::string UF;
    GerarDestEnderDest(c, UF);
    c.G.IDNivel = "E01";
  }
  // Layouts before 3.10 have no indIEDest element. Setting the value in the tree makes the test
  // below see a taxpayer, so a leftover inIsento cannot suppress the registration; the change
  // outlives this call.
  if (!c.v(3.1))
    d.indIEDest = inContribuinte;
  else
    c.Campo(tcStr, "E16a", "indIEDest", 1, 1, kReq, indIEDestToStr(d.indIEDest), "Indicador da IE do Destinatário");
  // Before layout 3.00 the IE tag is written even when empty. From 3.00 on an empty one is
  // omitted, and so is the registration of a recipient marked inIsento.
  if (d.indIEDest != inIsento && (!d.IE.empty() || !c.v(3.0))) {
    // A registration made of spaces is not empty, so it reaches the second test: model 65 leaves
    // the tag out, while other models write it with the digits found, that is, none.
    if (d.IE.empty())
      c.Campo(tcStr, "E17", "IE", 0, 14, kReq, "", kDescIE);
    else if (!(platform::trim(d.IE).empty() && c.nfe.Ide.modelo == 65))
      c.Campo(tcStr, "E17", "IE", 0, 14, kReq, inscricao(d.IE), kDescIE);
  }
  c.Campo(tcStr, "E18", "ISUF", 8, 9, kOpt, d.ISUF, "Inscrição na SUFRAMA");
  c.Str("E18a", "IM", 1, 15, kOpt, d.IM, "Inscrição Municipal");
  c.Str("E19", "email", 1, 60, kOpt, d.Email, "Endereço de E-mail");
  c.G.wGrupo("/dest");
}

void GerarRetirada(ContextoNFeW& c) { gerarLocal(c, "retirada", c.nfe.Retirada, kIdsRetirada, true); }

// Without adjustment the delivery address keeps the tree's code, city and state, even when
// NormatizarMunicipios is on.
void GerarEntrega(ContextoNFeW& c) { gerarLocal(c, "entrega", c.nfe.Entrega, kIdsEntrega, false); }

// One group per authorised party; an empty list writes no group. The limit of 10 is checked after
// the loop, so entries beyond it are still written.
void GerarautXML(ContextoNFeW& c) {
  for (const autXMLCollectionItem& a : c.nfe.autXML) {
    c.G.wGrupo("autXML", "G50");
    c.G.wCampoCNPJCPF("G51", "G52", a.CNPJCPF, true, true);
    c.G.wGrupo("/autXML");
  }
  c.Ocorrencias("G50", "autXML", "", c.nfe.autXML.Count(), 10);
}

void GerarAgropecuario(ContextoNFeW& c) {
  const agropecuario& a = c.nfe.agropecuario;
  // The pesticide prescription and the transit guide exclude each other, and the prescription
  // wins: when both are filled, the guide is not written. A number made of spaces counts as absent
  // and lets the guide be considered.
  if (!platform::trim(a.defensivo.nReceituario).empty()) {
    c.G.wGrupo("agropecuario", "ZF01");
    c.G.wGrupo("defensivo", "ZF02");
    c.Str("ZF03", "nReceituario", 1, 20, kReq, a.defensivo.nReceituario,
          "Número da Receita ou Receituário de Aplicação do defensivo");
    c.Str("ZF03a", "CPFRespTec", 1, 11, kReq, a.defensivo.CPFRespTec,
          "CPF do Responsável Técnico, emitente do receituário");
    c.G.wGrupo("/defensivo");
    c.G.wGrupo("/agropecuario");
  } else if (a.guiaTransito.tpGuia != tpgNenhum) {
    const guiaTransito& g = a.guiaTransito;
    c.G.wGrupo("agropecuario", "ZF01");
    c.G.wGrupo("guiaTransito", "ZF04");
    c.Campo(tcStr, "ZF06", "tpGuia", 0, 1, kReq, TtpGuiaToStr(g.tpGuia), "Tipo da Guia");
    c.Campo(tcStr, "ZF05", "UFGuia", 0, 2, kOpt, g.UFGuia, " UF de emissão da guia");
    c.Str("ZF07", "serieGuia", 1, 9, kOpt, g.serieGuia, "Série da Guia");
    c.Str("ZF08", "nGuia", 1, 9, kReq, g.nGuia, "Número da Guia");
    c.G.wGrupo("/guiaTransito");
    c.G.wGrupo("/agropecuario");
  }
}

}  // namespace fiscal::nfe::nfew
