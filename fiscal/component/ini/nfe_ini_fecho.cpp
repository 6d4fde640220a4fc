// The closing sections of the NF-e INI text: intermediary, additional information, export,
// purchase, sugar cane, NFC-e supplement, technical responsible, agricultural groups and the
// authorisation protocol (written only).

#include "fiscal/component/ini/nfe_ini_secoes.h"
#include "platform/text.h"

namespace fiscal::ini {

namespace {

using namespace fiscal::nfe;

// Writes and reads the closing sections of the INI text with the same kind of shared field tables
// as the header. Plain groups pass straight through their table, while lists become numbered
// sections counted from 1. The writer numbers them without gaps, which the reader depends on,
// because it stops at the first number whose leading key is not set. Several groups are
// conditional, and the test differs from group to group. The authorisation protocol goes one way:
// it is written but not read back.
const Campo<infIntermed> kIntermed[] = {
    {"CNPJ", {"CNPJ"}, &infIntermed::CNPJ},
    {"idCadIntTran", {"idCadIntTran"}, &infIntermed::idCadIntTran},
};

// The long names are written; Fisco and Complemento are taken only when the long name is absent.
const Campo<InfAdic> kInfAdic[] = {
    {"infAdFisco", {"infAdFisco", "Fisco"}, &InfAdic::infAdFisco},
    {"infCpl", {"infCpl", "Complemento"}, &InfAdic::infCpl},
};

// Taxpayer and tax-office observations share their keys.
template <class O>
const Campo<O> kObs[] = {
    {"xCampo", {"xCampo", "Campo"}, &O::xCampo},
    {"xTexto", {"xTexto", "Texto"}, &O::xTexto},
};

// A missing indProc is read as code 0, while tpAto has an empty default that is handed to its
// converter.
const Campo<procRefCollectionItem> kProcRef[] = {
    {"nProc", {"nProc"}, &procRefCollectionItem::nProc},
    {"indProc", {"indProc"}, INI_COD(procRefCollectionItem, indProc, indProcToStr, StrToindProc), "0"},
    {"tpAto", {"tpAto"}, INI_COD(procRefCollectionItem, tpAto, tpAtoToStr, StrTotpAto), ""},
};

const Campo<Exporta> kExporta[] = {
    {"UFembarq", {"UFembarq"}, &Exporta::UFembarq},
    {"xLocEmbarq", {"xLocEmbarq"}, &Exporta::xLocEmbarq},
    {"UFSaidaPais", {"UFSaidaPais"}, &Exporta::UFSaidaPais},
    {"xLocExporta", {"xLocExporta"}, &Exporta::xLocExporta},
    {"xLocDespacho", {"xLocDespacho"}, &Exporta::xLocDespacho},
};

const Campo<Compra> kCompra[] = {
    {"xNEmp", {"xNEmp"}, &Compra::xNEmp},
    {"xPed", {"xPed"}, &Compra::xPed},
    {"xCont", {"xCont"}, &Compra::xCont},
};

const Campo<Cana> kCana[] = {
    {"safra", {"safra"}, &Cana::safra},
    {"ref", {"ref"}, &Cana::ref},
    {"qTotMes", {"qTotMes"}, &Cana::qTotMes},
    {"qTotAnt", {"qTotAnt"}, &Cana::qTotAnt},
    {"qTotGer", {"qTotGer"}, &Cana::qTotGer},
    {"vFor", {"vFor"}, &Cana::vFor},
    {"vTotDed", {"vTotDed"}, &Cana::vTotDed},
    {"vLiqFor", {"vLiqFor"}, &Cana::vLiqFor},
};

// dia is read as a strict whole number: code.
const Campo<ForDiaCollectionItem> kForDia[] = {
    {"dia", {}, &ForDiaCollectionItem::dia},
    {"qtde", {"qtde"}, &ForDiaCollectionItem::qtde},
};

const Campo<DeducCollectionItem> kDeduc[] = {
    {"xDed", {"xDed"}, &DeducCollectionItem::xDed},
    {"vDed", {"vDed"}, &DeducCollectionItem::vDed},
};

const Campo<infNFeSupl> kSupl[] = {
    {"qrCode", {"qrCode"}, &infNFeSupl::qrCode},
    {"urlChave", {"urlChave"}, &infNFeSupl::urlChave},
};

const Campo<infRespTec> kRespTec[] = {
    {"CNPJ", {"CNPJ"}, &infRespTec::CNPJ},
    {"xContato", {"xContato"}, &infRespTec::xContato},
    {"email", {"email"}, &infRespTec::email},
    {"fone", {"fone"}, &infRespTec::fone},
};

const Campo<defensivo> kDefensivo[] = {
    {"nReceituario", {"nReceituario"}, &defensivo::nReceituario},
    {"CPFRespTec", {"CPFRespTec"}, &defensivo::CPFRespTec},
};

// tpGuia's converter raises for a code outside "1" to "7" (and empty): that ends the reading.
const Campo<guiaTransito> kGuia[] = {
    {"UFGuia", {"UFGuia"}, &guiaTransito::UFGuia},
    {"tpGuia", {"tpGuia"}, Codigo<guiaTransito>{[](const guiaTransito& g) { return TtpGuiaToStr(g.tpGuia); },
                                                [](guiaTransito& g, std::string_view s) { g.tpGuia = StrToTtpGuia(s); }}},
    {"serieGuia", {"serieGuia"}, &guiaTransito::serieGuia},
    {"nGuia", {"nGuia"}, &guiaTransito::nGuia, "0"},
};

// No row has reader keys, so passing this table to a reader would fill nothing.
const Campo<ProcNFe> kProcNFe[] = {
    {"tpAmb", {}, INI_COD(ProcNFe, tpAmb, TpAmbToStr, StrToTpAmb)},
    {"verAplic", {}, &ProcNFe::verAplic},
    {"chNFe", {}, &ProcNFe::chNFe},
    {"dhRecbto", {}, &ProcNFe::dhRecbto},
    {"nProt", {}, &ProcNFe::nProt},
    {"digVal", {}, &ProcNFe::digVal},
    {"cStat", {}, &ProcNFe::cStat},
    {"xMotivo", {}, &ProcNFe::xMotivo},
};

// Computed once and shared by the list loops of the reader; it is the highest number that three
// digits can carry.
const int kLimite3 = LimiteContador(3);

// Writes one numbered section per item, all through the same table. The count is checked before
// the first section is opened, and the numbers run from 1 without a gap so that the reader finds
// the whole list.
template <class L, class T>
void escreverLista(EscritorIni& w, std::string_view prefixo, const L& lista, const T& tabela) {
  EscritorIni::verificarLimite(prefixo, lista.Count(), 3);
  int i = 0;
  for (const auto& item : lista) {
    w.secao(NomeSecao(prefixo, {{++i, 3}}));
    w.campos(tabela, item);
  }
}

// Observations: the list ends at the first number whose field name is not set.
template <class L>
void lerObservacoes(const platform::IniText& ini, std::string_view nome, std::string_view alternativo, L& lista) {
  using O = std::decay_t<decltype(lista.New())>;
  for (int i = 1; i <= kLimite3; ++i) {
    // The second name is an alternative for the same number, which lets taxpayer observations be
    // found under obsCont or InfAdic.
    const SecaoIni s(ini, NomeSecao(nome, {{i, 3}}), NomeSecao(alternativo, {{i, 3}}));
    if (!SecaoIni::Definido(s.primeiro({"xCampo", "Campo"}))) break;
    // The item type selects the matching instance of the shared table. The item is created only
    // after the name test, so the end of the list leaves no empty entry behind.
    s.ler(kObs<O>, lista.New());
  }
}

// True as soon as one of the keys has text; a key that is present but empty does not count.
bool algumPreenchido(const SecaoIni& s, std::initializer_list<std::string_view> chaves) {
  for (std::string_view k : chaves)
    if (const std::string* v = s.valor(k); v && !v->empty()) return true;
  return false;
}

}  // namespace

// The intermediary, additional information, cana, supplement, technical responsible and protocol
// sections are written even when empty. Exporta, Compra, defensivo and guiaTransito appear only
// when their test finds data.
void EscreverFecho(EscritorIni& w, const NFe& n) {
  w.secao("infIntermed");
  w.campos(kIntermed, n.infIntermed);
  w.secao("DadosAdicionais");
  w.campos(kInfAdic, n.InfAdic);
  // Taxpayer observations go out under numbered InfAdic sections, the alternative name that the
  // reader accepts for obsCont.
  escreverLista(w, "InfAdic", n.InfAdic.obsCont, kObs<obsContCollectionItem>);
  escreverLista(w, "ObsFisco", n.InfAdic.obsFisco, kObs<obsFiscoCollectionItem>);
  escreverLista(w, "procRef", n.InfAdic.procRef, kProcRef);

  // Either state is enough, but the place names alone do not cause the section to be written.
  if (!n.exporta.UFembarq.empty() || !n.exporta.UFSaidaPais.empty()) {
    w.secao("Exporta");
    w.campos(kExporta, n.exporta);
  }
  // Written whenever any of its keys is filled, as the reader reads it.
  if (!n.compra.xNEmp.empty() || !n.compra.xPed.empty() || !n.compra.xCont.empty()) {
    w.secao("Compra");
    w.campos(kCompra, n.compra);
  }

  w.secao("cana");
  w.campos(kCana, n.cana);
  escreverLista(w, "forDia", n.cana.fordia, kForDia);
  escreverLista(w, "deduc", n.cana.deduc, kDeduc);

  w.secao("infNFeSupl");
  w.campos(kSupl, n.infNFeSupl);
  w.secao("infRespTec");
  w.campos(kRespTec, n.infRespTec);
  // The prescription number decides: a CPFRespTec without it is not written.
  if (!platform::trimmed(n.agropecuario.defensivo.nReceituario).empty()) {
    w.secao("defensivo");
    w.campos(kDefensivo, n.agropecuario.defensivo);
  }
  // Without a guide type the section is left out, so the reader, which tests whether the section
  // exists, does not pass an empty code to the converter that raises.
  if (n.agropecuario.guiaTransito.tpGuia != tpgNenhum) {
    w.secao("guiaTransito");
    w.campos(kGuia, n.agropecuario.guiaTransito);
  }

  w.secao("procNFe");
  w.campos(kProcNFe, n.procNFe);
}

// Reads in the order the groups are written. Groups read without a test go through their table
// even when the section is missing, so the defaults of that table can still apply to them.
void LerFecho(const platform::IniText& ini, NFe& n) {
  SecaoIni(ini, "infIntermed").ler(kIntermed, n.infIntermed);
  // This section has no number and is distinct from the numbered InfAdic sections that hold the
  // observations.
  SecaoIni(ini, "DadosAdicionais", "infAdic").ler(kInfAdic, n.InfAdic);
  lerObservacoes(ini, "obsCont", "InfAdic", n.InfAdic.obsCont);
  lerObservacoes(ini, "obsFisco", "obsFisco", n.InfAdic.obsFisco);
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("procRef", {{i, 3}}));
    // A process section counts only when nProc is set; indProc or tpAto alone ends the list.
    if (!s.definido("nProc")) break;
    s.ler(kProcRef, n.InfAdic.procRef.New());
  }

  // Read when either state is set, as the writer writes it.
  if (const SecaoIni s(ini, "exporta"); s.definido("UFembarq") || s.definido("UFSaidaPais"))
    s.ler(kExporta, n.exporta);
  // Uses the same three keys as the writer's test, so an order number alone is enough to keep the
  // group.
  if (const SecaoIni s(ini, "compra"); algumPreenchido(s, {"xNEmp", "xPed", "xCont"})) s.ler(kCompra, n.compra);

  SecaoIni(ini, "cana").ler(kCana, n.cana);
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("forDia", {{i, 3}}));
    if (!s.definido("dia")) break;
    ForDiaCollectionItem& d = n.cana.fordia.New();
    // The day is set by hand because its table row has no reader keys; the table read below then
    // adds only the quantity.
    d.dia = platform::parseIntStrict(*s.valor("dia"));
    s.ler(kForDia, d);
  }
  for (int i = 1; i <= kLimite3; ++i) {
    const SecaoIni s(ini, NomeSecao("deduc", {{i, 3}}));
    // The description marks the item: a section with only vDed ends the list.
    if (!s.definido("xDed")) break;
    s.ler(kDeduc, n.cana.deduc.New());
  }

  // For these last four groups the existence of the section is enough, whatever keys it holds.
  if (const SecaoIni s(ini, "infNFeSupl"); s.existe()) s.ler(kSupl, n.infNFeSupl);
  if (const SecaoIni s(ini, "infRespTec"); s.existe()) s.ler(kRespTec, n.infRespTec);
  if (const SecaoIni s(ini, "defensivo"); s.existe()) s.ler(kDefensivo, n.agropecuario.defensivo);
  // An existing section without a valid tpGuia raises. As this is the last group, the other
  // closing groups have already been filled by then.
  if (const SecaoIni s(ini, "guiaTransito"); s.existe()) s.ler(kGuia, n.agropecuario.guiaTransito);
}

}  // namespace fiscal::ini
