// The header sections of the NF-e INI text: infNFe, identification, referenced documents, issuer,
// Avulsa, recipient, pick-up and delivery places, and the authorised readers.

#include "fiscal/component/ini/nfe_ini_secoes.h"
#include "platform/text.h"

namespace fiscal::ini {

namespace {

using namespace fiscal::nfe;
using F = FormaData;

// Writes and reads the header sections of the INI text from one set of field tables, so a row
// added to a table serves both directions. A row without reader keys is only written, and code
// beside the tables fills that field when reading. Small helpers handle the numbered references
// and the pick-up and delivery places, which appear only under certain conditions. When reading,
// the identification comes before the issuer, because the state code and a missing city code are
// then completed from the issuer's data. The authorised readers have their own pair of functions.
const Campo<Ide> kIde[] = {
    {"cUF", {}, &Ide::cUF},  // the reader takes it from the issuer's state
    {"cNF", {"cNF", "Codigo"}, &Ide::cNF},
    {"natOp", {"natOp", "NaturezaOperacao"}, &Ide::natOp},
    {"indPag", {"indPag", "FormaPag"}, INI_COD(Ide, indPag, IndpagToStr, StrToIndpag), "0"},
    {"Modelo", {"mod", "Modelo"}, &Ide::modelo, "65"},
    {"Serie", {"Serie"}, &Ide::serie, "1"},
    {"nNF", {"nNF", "Numero"}, &Ide::nNF},
    {"dhEmi", {"dhEmi", "dEmi", "Emissao"}, &Ide::dEmi},
    {"dhSaiEnt", {"dhSaiEnt", "dSaiEnt", "Saida"}, &Ide::dSaiEnt},
    {"", {"hSaiEnt"}, &Ide::hSaiEnt},
    {"tpNF", {"tpNF", "Tipo"}, INI_COD(Ide, tpNF, tpNFToStr, StrToTpNF), "1"},
    {"idDest", {"idDest"}, INI_COD(Ide, idDest, DestinoOperacaoToStr, StrToDestinoOperacao), "1"},
    {"cMunFG", {"cMunFG"}, &Ide::cMunFG},
    {"tpAmb", {}, INI_COD(Ide, tpAmb, TpAmbToStr, StrToTpAmb)},       // read with the settings' default
    {"tpImp", {"tpImp"}, INI_COD(Ide, tpImp, TpImpToStr, StrToTpImp), "1"},
    {"tpemis", {}, INI_COD(Ide, tpEmis, TpEmisToStr, StrToTpEmis)},  // read with the settings' default
    {"finNFe", {"finNFe", "Finalidade"}, INI_COD(Ide, finNFe, FinNFeToStr, StrToFinNFe), "1"},
    {"indFinal", {"indFinal"}, INI_COD(Ide, indFinal, ConsumidorFinalToStr, StrToConsumidorFinal), "0"},
    {"indPres", {"indPres"}, INI_COD(Ide, indPres, PresencaCompradorToStr, StrToPresencaComprador), "0"},
    {"indIntermed", {"indIntermed"}, INI_COD(Ide, indIntermed, IndIntermedToStr, StrToIndIntermed), ""},
    {"procEmi", {"procEmi"}, INI_COD(Ide, procEmi, procEmiToStr, StrToprocEmi), "0"},
    {"verProc", {"verProc"}, &Ide::verProc, "FyxoNFe"},
    {"dhCont", {"dhCont"}, &Ide::dhCont, {}, false, F::Completa},
    {"xJust", {"xJust"}, &Ide::xJust},
};

const Campo<RefNF> kRefNF[] = {
    {"cUF", {"cUF"}, &RefNF::cUF},
    {"AAMM", {"AAMM"}, &RefNF::AAMM},
    {"CNPJ", {"CNPJ"}, &RefNF::CNPJ},
    {"Modelo", {"mod", "Modelo"}, &RefNF::modelo},
    {"Serie", {"Serie"}, &RefNF::serie},
    {"nNF", {"nNF"}, &RefNF::nNF},
};

// The single number field holds a CNPJ or a CPF. It is written under CNPJ, and when read the first
// of the three keys that exists wins.
const Campo<RefNFP> kRefNFP[] = {
    {"cUF", {"cUF"}, &RefNFP::cUF},
    {"AAMM", {"AAMM"}, &RefNFP::AAMM},
    {"CNPJ", {"CNPJ", "CPF", "CNPJCPF"}, &RefNFP::CNPJCPF},
    {"IE", {"IE"}, &RefNFP::IE},
    {"Modelo", {"mod", "Modelo"}, &RefNFP::modelo},
    {"Serie", {"Serie"}, &RefNFP::serie},
    {"nNF", {"nNF"}, &RefNFP::nNF},
};

// The writer's "modelo" is read too, so a written ECF reference keeps its model.
const Campo<RefECF> kRefECF[] = {
    {"modelo", {"mod", "ModECF", "modelo"}, INI_COD(RefECF, modelo, ECFModRefToStr, StrToECFModRef), ""},
    {"nECF", {"nECF"}, &RefECF::nECF},
    {"nCOO", {"nCOO"}, &RefECF::nCOO},
};

// The number is written as CNPJCPF, but a CNPJ key in the same section takes precedence when it is
// read.
const Campo<Emit> kEmit[] = {
    {"CNPJCPF", {"CNPJ", "CNPJCPF", "CPF"}, &Emit::CNPJCPF},
    {"xNome", {"xNome", "Razao"}, &Emit::xNome},
    {"xFant", {"xFant", "Fantasia"}, &Emit::xFant},
    {"IE", {"IE"}, &Emit::IE},
    {"IEST", {"IEST"}, &Emit::IEST},
    {"IM", {"IM"}, &Emit::IM},
    {"CNAE", {"CNAE"}, &Emit::CNAE},
    {"CRT", {"CRT"}, INI_COD(Emit, CRT, CRTToStr, StrToCRT), "3"},
};

// The address of the issuer and of the recipient.
const Campo<Endereco> kEndereco[] = {
    {"xLgr", {"xLgr", "Logradouro"}, &Endereco::xLgr},
    {"nro", {"nro", "Numero"}, &Endereco::nro, {}, true},
    {"xCpl", {"xCpl", "Complemento"}, &Endereco::xCpl, {}, true},
    {"xBairro", {"xBairro", "Bairro"}, &Endereco::xBairro},
    {"cMun", {"cMun", "CidadeCod"}, &Endereco::cMun},
    {"xMun", {"xMun", "Cidade"}, &Endereco::xMun},
    {"UF", {"UF"}, &Endereco::UF},
    {"CEP", {"CEP"}, &Endereco::CEP},
    {"cPais", {"cPais", "PaisCod"}, &Endereco::cPais, "1058"},
    {"xPais", {"xPais", "Pais"}, &Endereco::xPais, "BRASIL"},
    {"Fone", {"Fone"}, &Endereco::fone},
};

// Both dates use the Data form, so they are written without a time.
const Campo<Avulsa> kAvulsa[] = {
    {"CNPJ", {"CNPJ"}, &Avulsa::CNPJ},
    {"xOrgao", {"xOrgao"}, &Avulsa::xOrgao},
    {"matr", {"matr"}, &Avulsa::matr},
    {"xAgente", {"xAgente"}, &Avulsa::xAgente},
    {"fone", {"fone"}, &Avulsa::fone},
    {"UF", {"UF"}, &Avulsa::UF},
    {"nDAR", {"nDAR"}, &Avulsa::nDAR},
    {"dEmi", {"dEmi"}, &Avulsa::dEmi, {}, false, F::Data},
    {"vDAR", {"vDAR"}, &Avulsa::vDAR},
    {"repEmi", {"repEmi"}, &Avulsa::repEmi},
    {"dPag", {"dPag"}, &Avulsa::dPag, {}, false, F::Data},
};

// idEstrangeiro is written only when filled (code below).
const Campo<Dest> kDest[] = {
    {"CNPJCPF", {"CNPJ", "CNPJCPF", "CPF"}, &Dest::CNPJCPF},
    {"xNome", {"xNome", "NomeRazao"}, &Dest::xNome},
    {"indIEDest", {"indIEDest"}, INI_COD(Dest, indIEDest, indIEDestToStr, StrToindIEDest), "1"},
    {"IE", {"IE"}, &Dest::IE},
    {"ISUF", {"ISUF"}, &Dest::ISUF},
    {"IM", {"IM"}, &Dest::IM},
    {"Email", {"Email"}, &Dest::Email},
};

// Pick-up and delivery places; the document number is read by code (CNPJ, CPF, CNPJCPF). The
// writer writes every key the reader reads, the name and contacts after the address, so a place
// keeps its name, postal code, phone, e-mail and registration.
const Campo<Local> kLocal[] = {
    {"CNPJCPF", {}, &Local::CNPJCPF},
    {"xLgr", {"xLgr"}, &Local::xLgr},
    {"nro", {"nro"}, &Local::nro},
    {"xCpl", {"xCpl"}, &Local::xCpl},
    {"xBairro", {"xBairro"}, &Local::xBairro},
    {"cMun", {"cMun"}, &Local::cMun},
    {"xMun", {"xMun"}, &Local::xMun},
    {"UF", {"UF"}, &Local::UF},
    {"xNome", {"xNome"}, &Local::xNome},
    {"CEP", {"CEP"}, &Local::CEP},
    {"cPais", {"cPais", "PaisCod"}, &Local::cPais, "1058"},
    {"xPais", {"xPais", "Pais"}, &Local::xPais, "BRASIL"},
    {"Fone", {"Fone"}, &Local::fone},
    {"Email", {"Email"}, &Local::Email},
    {"IE", {"IE"}, &Local::IE},
};

// Text made only of blanks counts as empty here, so it cannot select a reference type.
bool vazio(const std::string& s) { return platform::trimmed(s).empty(); }

// Each reference is written as one type, chosen by the first filled field in the order of the
// tests. If a reference holds both refNFe and a CTe key, only refNFe is written.
void escreverReferencias(EscritorIni& w, const Ide& ide) {
  EscritorIni::verificarLimite("NFRef", ide.NFref.Count(), 3);
  int numero = 0;
  for (const NFrefCollectionItem& r : ide.NFref) {
    ++numero;
    // The section is opened only once a type has been chosen, so an item with nothing filled
    // produces no section, and Tipo comes before the reference's own fields.
    const auto abrir = [&](std::string_view tipo) {
      w.secao(NomeSecao("NFRef", {{numero, 3}}));
      w.chave("Tipo", tipo);
    };
    if (!vazio(r.refNFe)) {
      abrir("NFe");
      w.chave("refNFe", r.refNFe);
    } else if (!vazio(r.refNFeSig)) {
      abrir("NFe");
      w.chave("refNFeSig", r.refNFeSig);
    } else if (!vazio(r.RefNF.CNPJ)) {
      abrir("NF");
      w.campos(kRefNF, r.RefNF);
    } else if (!vazio(r.RefNFP.CNPJCPF)) {
      abrir("NFP");
      w.campos(kRefNFP, r.RefNFP);
    } else if (!vazio(r.refCTe)) {
      abrir("CTe");
      w.chave("refCTe", r.refCTe);
    } else if (!vazio(r.RefECF.nCOO)) {
      abrir("ECF");
      w.campos(kRefECF, r.RefECF);
    }
  }
}

// Reads the numbered reference sections from 1 upward. Tipo decides the type when it is set;
// otherwise the type is inferred from the keys that are filled, and the first section that gives
// no type ends the list.
void lerReferencias(const platform::IniText& ini, Ide& ide) {
  for (int i = 1; i <= LimiteContador(3); ++i) {
    const SecaoIni s(ini, NomeSecao("NFref", {{i, 3}}));
    std::string tipo;
    if (s.definido("Tipo")) {
      // Upper case makes the written NFe and CTe match the NFE and CTE tested below.
      tipo = platform::upper(*s.valor("Tipo"));
    } else {
      // The order matters because the types share keys. A section with both IE and CNPJ must
      // become NFP, so IE is tried before CNPJ; a section with CNPJ alone becomes NF.
      static constexpr std::pair<std::string_view, std::string_view> kPorChave[] = {
          {"refNFe", "NFE"}, {"refNFeSig", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
      for (const auto& [chave, t] : kPorChave) {
        const std::string* v = s.valor(chave);
        if (v && !v->empty()) {
          tipo = t;
          break;
        }
      }
      if (tipo.empty()) break;
    }
    // The item is added before the type is tested, so a Tipo that matches no branch still yields
    // an item, with none of its fields read.
    NFrefCollectionItem& r = ide.NFref.New();
    // SAT has no fields of its own here and shares those of an NFE reference.
    if (tipo == "NFE" || tipo == "SAT") {
      r.refNFe = s.texto({"refNFe"});
      r.refNFeSig = s.texto({"refNFeSig"});
    } else if (tipo == "NF") {
      s.ler(kRefNF, r.RefNF);
    } else if (tipo == "NFP") {
      s.ler(kRefNFP, r.RefNFP);
    } else if (tipo == "CTE") {
      r.refCTe = s.texto({"refCTe"});
    } else if (tipo == "ECF") {
      s.ler(kRefECF, r.RefECF);
    }
  }
}

// The document number decides whether the place is written at all; an address without one is left
// out, which matches the reader's own test.
void escreverLocal(EscritorIni& w, std::string_view secao, const Local& l) {
  if (l.CNPJCPF.empty()) return;
  w.secao(secao);
  w.campos(kLocal, l);
}

// The document is read first, and without it the place keeps the values it had, so the country
// defaults of the table are not applied to a place that is not there.
void lerLocal(const platform::IniText& ini, std::string_view secao, Local& l) {
  const SecaoIni s(ini, secao);
  std::string documento = s.texto({"CNPJ", "CPF", "CNPJCPF"});
  if (documento.empty()) return;
  // The table row for this field has no reader keys, so the table read that follows leaves the
  // number set here alone.
  l.CNPJCPF = std::move(documento);
  s.ler(kLocal, l);
}

}  // namespace

void EscreverCabecalho(EscritorIni& w, const NFe& n) {
  w.secao("infNFe");
  w.chave("ID", n.infNFe.ID);
  w.chave("Versao", FormatarReal(n.infNFe.Versao));

  w.secao("Identificacao");
  w.campos(kIde, n.Ide);
  escreverReferencias(w, n.Ide);

  w.secao("Emitente");
  w.campos(kEmit, n.Emit);
  // Issuer and address share one section, so the keys of the two tables must not collide. The same
  // holds for the recipient below.
  w.campos(kEndereco, n.Emit.EnderEmit);

  // The reader applies the same CNPJ test before it takes this section.
  if (!n.Avulsa.CNPJ.empty()) {
    w.secao("Avulsa");
    w.campos(kAvulsa, n.Avulsa);
  }

  w.secao("Destinatario");
  if (!n.Dest.idEstrangeiro.empty()) w.chave("idEstrangeiro", n.Dest.idEstrangeiro);
  w.campos(kDest, n.Dest);
  w.campos(kEndereco, n.Dest.EnderDest);

  escreverLocal(w, "Retirada", n.Retirada);
  escreverLocal(w, "Entrega", n.Entrega);
}

// The caller's defaults fill in for the version, the environment and the emission type when the
// text lacks them.
void LerCabecalho(const platform::IniText& ini, NFe& n, const PadroesLeitura& padroes) {
  const SecaoIni inf(ini, "infNFe");
  // The fallback has two steps: text that gives no number yields the caller's version, and if that
  // gives no number either the result is 0.
  n.infNFe.Versao = StringToFloatDef(inf.texto({"Versao"}), StringToFloatDef(padroes.versao, 0));

  const SecaoIni ide(ini, ini.sectionExists("Identificacao") ? "Identificacao" : "ide");
  ide.ler(kIde, n.Ide);
  bool ok = false;
  // The table rows of these two fields have no reader keys, so they are set here with the caller's
  // defaults. The success flag is not looked at, so an unknown code leaves whatever value the
  // converter returns.
  n.Ide.tpAmb = StrToTpAmb(ok, ide.texto({"tpAmb"}, padroes.tpAmb));
  n.Ide.tpEmis = StrToTpEmis(ok, ide.texto({"tpEmis"}, padroes.tpEmis));

  lerReferencias(ini, n.Ide);

  const SecaoIni emit(ini, "Emitente", "emit");
  emit.ler(kEmit, n.Emit);
  emit.ler(kEndereco, n.Emit.EnderEmit);
  const std::string* cUF = emit.valor("cUF");
  // Must follow the reading of the issuer's address, since a missing or non-numeric cUF is derived
  // from the state held there.
  n.Ide.cUF = InteiroDef(cUF ? std::string_view(*cUF) : std::string_view(), UFparaCodigoUF(n.Emit.EnderEmit.UF));
  // Zero means the identification gave no city. The issuer's section is then searched for cMunFG
  // and CidadeCod, and only when neither exists is the city of the address used. With just
  // cMun=3550308 in that section, the result is 3550308.
  if (n.Ide.cMunFG == 0) {
    const std::string* v = emit.primeiro({"cMunFG", "CidadeCod"});
    n.Ide.cMunFG = v ? InteiroDef(*v, 0) : n.Emit.EnderEmit.cMun;
  }

  const SecaoIni avulsa(ini, "Avulsa");
  // An empty CNPJ counts the same as a missing one, and the group is then left untouched.
  if (const std::string* cnpj = avulsa.valor("CNPJ"); cnpj && !cnpj->empty()) avulsa.ler(kAvulsa, n.Avulsa);

  const SecaoIni dest(ini, "Destinatario", "dest");
  // This field has no row in the recipient's table, so it is read here, just as the writer writes
  // it by hand.
  n.Dest.idEstrangeiro = dest.texto({"idEstrangeiro"});
  dest.ler(kDest, n.Dest);
  dest.ler(kEndereco, n.Dest.EnderDest);

  lerLocal(ini, "Retirada", n.Retirada);
  lerLocal(ini, "Entrega", n.Entrega);
}

// Numbers these sections with two digits, unlike the references, which use three. The limit is
// therefore checked against width 2.
void EscreverAutXML(EscritorIni& w, const NFe& n) {
  EscritorIni::verificarLimite("autXML", n.autXML.Count(), 2);
  int numero = 0;
  for (const autXMLCollectionItem& a : n.autXML) {
    w.secao(NomeSecao("autXML", {{++numero, 2}}));
    w.chave("CNPJCPF", a.CNPJCPF);
  }
}

// Accepts section numbers of three or of two digits, so it also reads what EscreverAutXML writes.
void LerAutXML(const platform::IniText& ini, NFe& n) {
  for (int i = 1; i <= LimiteContador(3); ++i) {
    // Looks up one section at the given number width and returns the digits of its document. A
    // missing section, a missing key and text without digits all come back empty.
    const auto digitos = [&](int largura) {
      const SecaoIni s(ini, NomeSecao("autXML", {{i, largura}}));
      const std::string* v = s.primeiro({"CNPJ", "CPF", "CNPJCPF"});
      return v ? OnlyNumber(*v) : std::string();
    };
    std::string doc = digitos(3);
    // Two digits are tried only while the number fits them; number 100 is looked for with three
    // digits alone.
    if (doc.empty() && i <= LimiteContador(2)) doc = digitos(2);
    // The first number without a document ends the list. The item is added after this test, so no
    // empty reader is stored.
    if (doc.empty()) break;
    n.autXML.New().CNPJCPF = std::move(doc);
  }
}

}  // namespace fiscal::ini
