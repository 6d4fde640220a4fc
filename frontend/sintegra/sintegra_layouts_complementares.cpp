// Layouts of the transport, inventory, product, service, export and 88 registers of the Sintegra
// file, ICMS agreement 57/95. One row per field: position, width, kind, source.

#include "frontend/sintegra/sintegra_layouts.h"

namespace sintegra {

std::string_view VersaoCodigoBarras(const Registro88Ean& r) {
  switch (r.VersaoEan) {
    case ean8: return "08";
    case ean12: return "12";
    case ean13: return "13";
    case ean14: return "14";
    case eanIndefinido: break;
  }
  switch (r.CodigoBarras.size()) {
    case 8: return "08";
    case 12: return "12";
    case 14: return "14";
    default: return "13";
  }
}

namespace {

using F = Fmt;

FieldValue versao88Ean(const Registro88Ean& r) { return VersaoCodigoBarras(r); }

const Layout<Registro70> kLayout70{"70", 126, {
    {1, 2, F::C, "70"},
    {3, 14, F::N, &Registro70::CPFCNPJ},
    {17, 14, F::P, &Registro70::Inscricao},
    {31, 8, F::D, &Registro70::DataDocumento},
    {39, 2, F::X, &Registro70::UF},
    {41, 2, F::Z, &Registro70::Modelo},
    {43, 1, F::X, &Registro70::Serie},
    {44, 2, F::X, &Registro70::SubSerie},
    {46, 6, F::R, &Registro70::Numero},
    {52, 4, F::P, &Registro70::Cfop},
    {56, 13, F::A, &Registro70::ValorContabil},
    {69, 14, F::A, &Registro70::BasedeCalculo},
    {83, 14, F::A, &Registro70::Icms},
    {97, 14, F::A, &Registro70::Isentas},
    {111, 14, F::A, &Registro70::Outras},
    {125, 1, F::Z, &Registro70::CifFobOutros},
    {126, 1, F::X, &Registro70::Situacao},
}};

const Layout<Registro71> kLayout71{"71", 126, {
    {1, 2, F::C, "71"},
    {3, 14, F::N, &Registro71::CPFCNPJ},
    {17, 14, F::P, &Registro71::Inscricao},
    {31, 8, F::D, &Registro71::DataDocumento},
    {39, 2, F::X, &Registro71::UF},
    {41, 2, F::Z, &Registro71::Modelo},
    {43, 1, F::X, &Registro71::Serie},
    {44, 2, F::X, &Registro71::SubSerie},
    {46, 6, F::R, &Registro71::Numero},
    {52, 2, F::X, &Registro71::UFNF},
    {54, 14, F::N, &Registro71::CPFCNPJNF},
    {68, 14, F::P, &Registro71::InscricaoNF},
    {82, 8, F::D, &Registro71::DataNF},
    {90, 2, F::Z, &Registro71::ModeloNF},
    {92, 3, F::X, &Registro71::SerieNF},
    {95, 6, F::Z, &Registro71::NumeroNF},
    {101, 14, F::A, &Registro71::ValorNF},
    {115, 12, F::S},
}};

const Layout<Registro74> kLayout74{"74", 126, {
    {1, 2, F::C, "74"},
    {3, 8, F::D, &Registro74::Data},
    {11, 14, F::X, &Registro74::Codigo},
    {25, 13, F::Q, &Registro74::Quantidade},
    {38, 13, F::A, &Registro74::ValorProduto},
    {51, 1, F::G, &Registro74::CodigoPosse},
    {52, 14, F::Z, &Registro74::CNPJPossuidor},
    {66, 14, F::X, &Registro74::InscricaoPossuidor},
    {80, 2, F::X, &Registro74::UFPossuidor},
    {82, 45, F::S},
}};

const Layout<Registro75> kLayout75{"75", 126, {
    {1, 2, F::C, "75"},
    {3, 8, F::D, &Registro75::DataInicial},
    {11, 8, F::D, &Registro75::DataFinal},
    {19, 14, F::X, &Registro75::Codigo},
    {33, 8, F::X, &Registro75::NCM},
    {41, 53, F::T, &Registro75::Descricao},
    {94, 6, F::X, &Registro75::Unidade},
    {100, 5, F::A, &Registro75::AliquotaIpi},
    {105, 4, F::A, &Registro75::AliquotaICMS},
    {109, 5, F::A, &Registro75::Reducao},
    {114, 13, F::A, &Registro75::BaseST},
}};

const Layout<Registro76> kLayout76{"76", 126, {
    {1, 2, F::C, "76"},
    {3, 14, F::N, &Registro76::CPFCNPJ},
    {17, 14, F::P, &Registro76::Inscricao},
    {31, 2, F::I, &Registro76::Modelo},
    {33, 2, F::X, &Registro76::Serie},
    {35, 2, F::X, &Registro76::SubSerie},
    {37, 10, F::I, &Registro76::Numero},
    {47, 4, F::P, &Registro76::Cfop},
    {51, 1, F::E, &Registro76::TipoReceita},
    {52, 8, F::D, &Registro76::DataDocumento},
    {60, 2, F::X, &Registro76::Uf},
    {62, 13, F::A, &Registro76::ValorTotal},
    {75, 13, F::A, &Registro76::BasedeCalculo},
    {88, 12, F::A, &Registro76::Icms},
    {100, 12, F::A, &Registro76::Isentas},
    {112, 12, F::A, &Registro76::Outras},
    {124, 2, F::I, &Registro76::Aliquota},
    {126, 1, F::X, &Registro76::Situacao},
}};

const Layout<Registro77> kLayout77{"77", 126, {
    {1, 2, F::C, "77"},
    {3, 14, F::N, &Registro77::CPFCNPJ},
    {17, 2, F::I, &Registro77::Modelo},
    {19, 2, F::X, &Registro77::Serie},
    {21, 2, F::X, &Registro77::SubSerie},
    {23, 10, F::I, &Registro77::Numero},
    {33, 4, F::P, &Registro77::Cfop},
    {37, 1, F::E, &Registro77::TipoReceita},
    {38, 3, F::I, &Registro77::NumeroItem},
    {41, 11, F::X, &Registro77::Codigo},
    {52, 13, F::Q, &Registro77::Quantidade},
    {65, 12, F::A, &Registro77::ValorServico},
    {77, 12, F::A, &Registro77::ValorDesconto},
    {89, 12, F::A, &Registro77::BaseDeCalculo},
    {101, 2, F::I, &Registro77::Aliquota},
    {103, 14, F::N, &Registro77::CNPJMF},
    {117, 10, F::I, &Registro77::NumeroTerminal},
}};

const Layout<Registro85> kLayout85{"85", 126, {
    {1, 2, F::C, "85"},
    {3, 11, F::N, &Registro85::Declaracao},
    {14, 8, F::D, &Registro85::DataDeclaracao},
    {22, 1, F::X, &Registro85::NaturezaExportacao},
    {23, 12, F::X, &Registro85::RegistroExportacao},
    {35, 8, F::Y, &Registro85::DataRegistro},
    {43, 16, F::X, &Registro85::Conhecimento},
    {59, 8, F::Y, &Registro85::DataConhecimento},
    {67, 2, F::N, &Registro85::TipoConhecimento},
    {69, 4, F::N, &Registro85::Pais},
    {73, 8, F::C, "00000000"},
    {81, 8, F::D, &Registro85::DataAverbacao},
    {89, 6, F::Z, &Registro85::NumeroNotaFiscal},
    {95, 8, F::D, &Registro85::DataNotaFiscal},
    {103, 2, F::Z, &Registro85::Modelo},
    {105, 3, F::X, &Registro85::Serie},
    {108, 19, F::S},
}};

const Layout<Registro86> kLayout86{"86", 126, {
    {1, 2, F::C, "86"},
    {3, 12, F::X, &Registro86::RegistroExportacao},
    {15, 8, F::D, &Registro86::DataRegistro},
    {23, 14, F::N, &Registro86::CPFCNPJ},
    {37, 14, F::P, &Registro86::Inscricao},
    {51, 2, F::X, &Registro86::UF},
    {53, 6, F::Z, &Registro86::NumeroNotaFiscal},
    {59, 8, F::D, &Registro86::DataDocumento},
    {67, 2, F::Z, &Registro86::Modelo},
    {69, 3, F::X, &Registro86::Serie},
    {72, 14, F::X, &Registro86::Codigo},
    {86, 11, F::Q, &Registro86::Quantidade},
    {97, 12, F::A, &Registro86::ValorUnitario},
    {109, 12, F::A, &Registro86::ValorTotalProduto},
    {121, 1, F::X, &Registro86::Relacionamento},
    {122, 5, F::S},
}};

const Layout<Registro88Ean> kLayout88Ean{"88EAN", 126, {
    {1, 5, F::C, "88EAN"},
    {6, 2, F::V, &versao88Ean},
    {8, 14, F::J, &Registro88Ean::Codigo},
    {22, 53, F::X, &Registro88Ean::Descricao},
    {75, 6, F::X, &Registro88Ean::Unidade},
    {81, 14, F::X, &Registro88Ean::CodigoBarras},
    {95, 32, F::S},
}};

const Layout<Registro88EC> kLayout88EC{"88EC", 126, {
    {1, 4, F::C, "88EC"},
    {5, 39, F::X, &Registro88EC::NomeContabilista},
    {44, 11, F::P, &Registro88EC::CPFContabilista},
    {55, 10, F::X, &Registro88EC::CRCContabilista},
    {65, 11, F::X, &Registro88EC::TelefoneContabilista},
    {76, 50, F::X, &Registro88EC::EmailContabilista},
    {126, 1, F::H, &Registro88EC::AlteraContabilista},
}};

const Layout<Registro88SF> kLayout88SF{"88SF", 126, {
    {1, 4, F::C, "88SF"},
    {5, 35, F::X, &Registro88SF::NomeEmpresa},
    {40, 14, F::P, &Registro88SF::CNPJEmpresa},
    {54, 11, F::P, &Registro88SF::CPFTecnico},
    {65, 11, F::X, &Registro88SF::TelefoneEmpresa},
    {76, 50, F::X, &Registro88SF::EmailEmpresa},
    {126, 1, F::H, &Registro88SF::AlteraEmpresa},
}};

const Layout<Registro10> kLayout88SME{"88SME", 126, {
    {1, 5, F::C, "88SME"},
    {6, 14, F::N, &Registro10::CNPJ},
    {20, 34, F::X, "Sem Movimento de Entradas"},
    {54, 73, F::S},
}};

const Layout<Registro10> kLayout88SMS{"88SMS", 126, {
    {1, 5, F::C, "88SMS"},
    {6, 14, F::N, &Registro10::CNPJ},
    {20, 34, F::X, "Sem Movimento de Saídas"},
    {54, 73, F::S},
}};

const Layout<Registro88C> kLayout88C{"88C", 126, {
    {1, 3, F::C, "88C"},
    {4, 14, F::N, &Registro88C::CPFCNPJ},
    {18, 2, F::Z, &Registro88C::Modelo},
    {20, 3, F::X, &Registro88C::Serie},
    {23, 6, F::R, &Registro88C::Numero},
    {29, 4, F::P, &Registro88C::CFOP},
    {33, 3, F::I, &Registro88C::NumeroItem},
    {36, 14, F::X, &Registro88C::Codigo},
    {50, 11, F::Q, &Registro88C::Quantidade},
    {61, 12, F::A, &Registro88C::BaseST},
    {73, 12, F::A, &Registro88C::ValorIcmsSTRepassar},
    {85, 12, F::A, &Registro88C::ValorIcmsSTComplementar},
    {97, 12, F::A, &Registro88C::BasedeCalculoRetencao},
    {109, 12, F::A, &Registro88C::ValorParcelaImpostoRetido},
    {121, 6, F::S},
}};

const Layout<Registro88D> kLayout88D{"88D", 126, {
    {1, 3, F::C, "88D"},
    {4, 14, F::N, &Registro88D::CPFCNPJ},
    {18, 14, F::P, &Registro88D::Inscricao},
    {32, 2, F::X, &Registro88D::UF},
    {34, 2, F::Z, &Registro88D::Modelo},
    {36, 3, F::X, &Registro88D::Serie},
    {39, 6, F::R, &Registro88D::Numero},
    {45, 1, F::X, &Registro88D::EmissorDocumento},
    {46, 8, F::D, &Registro88D::DataDocumento},
    {54, 8, F::D, &Registro88D::DataSaidaEntrada},
    {62, 14, F::N, &Registro88D::CNPJLocalSaida},
    {76, 2, F::X, &Registro88D::UFLocalSaida},
    {78, 14, F::P, &Registro88D::IeLocalSaida},
    {92, 14, F::N, &Registro88D::CNPJLocalEntrega},
    {106, 2, F::X, &Registro88D::UFLocalEntrega},
    {108, 14, F::P, &Registro88D::IeLocalEntrega},
    {122, 5, F::S},
}};

const Layout<Registro88E> kLayout88E{"88E", 126, {
    {1, 3, F::C, "88E"},
    {4, 14, F::N, &Registro88E::CPFCNPJ},
    {18, 14, F::P, &Registro88E::Inscricao},
    {32, 14, F::X, &Registro88E::CodigoInformate},
    {46, 14, F::X, &Registro88E::CodigoSefaz},
    {60, 67, F::S},
}};

const Layout<Registro88T> kLayout88T{"88T", 126, {
    {1, 3, F::C, "88T"},
    {4, 14, F::N, &Registro88T::CPFCNPJ},
    {18, 8, F::D, &Registro88T::DataDocumento},
    {26, 2, F::X, &Registro88T::UF},
    {28, 2, F::Z, &Registro88T::Modelo},
    {30, 3, F::X, &Registro88T::Serie},
    {33, 6, F::R, &Registro88T::Numero},
    {39, 1, F::X, &Registro88T::EmissorDocumento},
    {40, 1, F::X, &Registro88T::CifFob},
    {41, 14, F::N, &Registro88T::CPFCNPJFrete},
    {55, 2, F::X, &Registro88T::UFFrete},
    {57, 14, F::P, &Registro88T::IeFrete},
    {71, 1, F::I, &Registro88T::Modal},
    {72, 7, F::X, &Registro88T::Placa1},
    {79, 2, F::X, &Registro88T::UFPlaca1},
    {81, 7, F::X, &Registro88T::Placa2},
    {88, 2, F::X, &Registro88T::UFPlaca2},
    {90, 7, F::X, &Registro88T::Placa3},
    {97, 2, F::X, &Registro88T::UFPlaca3},
    {99, 28, F::S},
}};

const Layout<Registro88SP02> kLayout88SP02{"88SP02", 157, {
    {1, 6, F::C, "88SP02"},
    {7, 8, F::D, &Registro88SP02::DataEstoque},
    {15, 14, F::X, &Registro88SP02::CodProduto},
    {29, 53, F::X, &Registro88SP02::Descricao},
    {82, 6, F::X, &Registro88SP02::UnidadeMedida},
    {88, 13, F::Q, &Registro88SP02::Quantidade},
    {101, 13, F::A, &Registro88SP02::ValorUnitario},
    {114, 13, F::A, &Registro88SP02::ValorTotal},
    {127, 1, F::X, &Registro88SP02::CodigoPosse},
    {128, 14, F::N, &Registro88SP02::Cnpj},
    {142, 14, F::P, &Registro88SP02::Ie},
    {156, 2, F::X, &Registro88SP02::Uf},
}};

const Layout<Registro88SP03> kLayout88SP03{"88SP03", 144, {
    {1, 6, F::C, "88SP03"},
    {7, 14, F::N, &Registro88SP03::Cnpj},
    {21, 14, F::P, &Registro88SP03::Ie},
    {35, 8, F::D, &Registro88SP03::DataRecebimento},
    {43, 2, F::X, &Registro88SP03::Uf},
    {45, 2, F::X, &Registro88SP03::Modelo},
    {47, 3, F::X, &Registro88SP03::Serie},
    {50, 6, F::Z, &Registro88SP03::Numero},
    {56, 4, F::X, &Registro88SP03::Cfop},
    {60, 1, F::X, &Registro88SP03::Emitente},
    {61, 13, F::A, &Registro88SP03::ValorTotal},
    {74, 13, F::A, &Registro88SP03::BaseCalculo},
    {87, 13, F::A, &Registro88SP03::ValorIcms},
    {100, 13, F::A, &Registro88SP03::Isentas},
    {113, 13, F::A, &Registro88SP03::Outras},
    {126, 4, F::A, &Registro88SP03::Aliquota},
    {130, 1, F::X, &Registro88SP03::Situacao},
    {131, 1, F::X, &Registro88SP03::BeneficioFiscal},
    {132, 4, F::A, &Registro88SP03::AliquotaInterna},
    {136, 8, F::D, &Registro88SP03::DataEmissao},
    {144, 1, F::X, &Registro88SP03::MicroEmpresa},
}};

// Quantities of the two 88ST registers carry two implied decimals, not three.
const Layout<Registro88STES> kLayout88STES{"88STES", 79, {
    {1, 6, F::C, "88STES"},
    {7, 14, F::N, &Registro88STES::CNPJ},
    {21, 8, F::D, &Registro88STES::DataInventario},
    {29, 14, F::Z, &Registro88STES::CodigoProduto},
    {43, 13, F::A, &Registro88STES::Quantidade},
    {56, 12, F::A, &Registro88STES::VlrICMSST},
    {68, 12, F::A, &Registro88STES::VlrICMSOP},
}};

const Layout<Registro88STITNF> kLayout88STITNF{"88STITNF", 237, {
    {1, 8, F::C, "88STITNF"},
    {9, 14, F::N, &Registro88STITNF::CNPJ},
    {23, 2, F::X, &Registro88STITNF::Modelo},
    {25, 3, F::X, &Registro88STITNF::Serie},
    {28, 9, F::Z, &Registro88STITNF::Numero},
    {37, 4, F::X, &Registro88STITNF::CFOP},
    {41, 3, F::X, &Registro88STITNF::CST},
    {44, 3, F::J, &Registro88STITNF::NumeroItem},
    {47, 8, F::D, &Registro88STITNF::DataEntrada},
    {55, 60, F::Z, &Registro88STITNF::CodigoProduto},
    {115, 11, F::A, &Registro88STITNF::Quantidade},
    {126, 12, F::A, &Registro88STITNF::VlrProduto},
    {138, 12, F::A, &Registro88STITNF::ValorDesconto},
    {150, 12, F::A, &Registro88STITNF::BaseICMSOP},
    {162, 12, F::A, &Registro88STITNF::BaseICMSST},
    {174, 4, F::A, &Registro88STITNF::AliquotaICMSOP},
    {178, 4, F::A, &Registro88STITNF::AliquotaICMSST},
    {182, 12, F::A, &Registro88STITNF::VlrIPI},
    {194, 44, F::N, &Registro88STITNF::ChaveNFE},
}};

}  // namespace

std::string FormatRegistro(const Registro70& r) { return kLayout70.format(r); }
std::string FormatRegistro(const Registro71& r) { return kLayout71.format(r); }
std::string FormatRegistro(const Registro74& r) { return kLayout74.format(r); }
std::string FormatRegistro(const Registro75& r) { return kLayout75.format(r); }
std::string FormatRegistro(const Registro76& r) { return kLayout76.format(r); }
std::string FormatRegistro(const Registro77& r) { return kLayout77.format(r); }
std::string FormatRegistro(const Registro85& r) { return kLayout85.format(r); }
std::string FormatRegistro(const Registro86& r) { return kLayout86.format(r); }
std::string FormatRegistro(const Registro88Ean& r) { return kLayout88Ean.format(r); }
std::string FormatRegistro(const Registro88EC& r) { return kLayout88EC.format(r); }
std::string FormatRegistro(const Registro88SF& r) { return kLayout88SF.format(r); }
std::string FormatRegistro(const Registro88C& r) { return kLayout88C.format(r); }
std::string FormatRegistro(const Registro88D& r) { return kLayout88D.format(r); }
std::string FormatRegistro(const Registro88E& r) { return kLayout88E.format(r); }
std::string FormatRegistro(const Registro88T& r) { return kLayout88T.format(r); }
std::string FormatRegistro(const Registro88SP02& r) { return kLayout88SP02.format(r); }
std::string FormatRegistro(const Registro88SP03& r) { return kLayout88SP03.format(r); }
std::string FormatRegistro(const Registro88STES& r) { return kLayout88STES.format(r); }
std::string FormatRegistro(const Registro88STITNF& r) { return kLayout88STITNF.format(r); }
std::string FormatRegistro88SME(const Registro10& header) { return kLayout88SME.format(header); }
std::string FormatRegistro88SMS(const Registro10& header) { return kLayout88SMS.format(header); }

std::vector<LayoutShape> LayoutShapesComplementares() {
  return {kLayout70.shape(),     kLayout71.shape(),      kLayout74.shape(),
          kLayout75.shape(),     kLayout76.shape(),      kLayout77.shape(),
          kLayout85.shape(),     kLayout86.shape(),      kLayout88Ean.shape(),
          kLayout88EC.shape(),   kLayout88SF.shape(),    kLayout88SME.shape(),
          kLayout88SMS.shape(),  kLayout88C.shape(),     kLayout88D.shape(),
          kLayout88E.shape(),    kLayout88T.shape(),     kLayout88SP02.shape(),
          kLayout88SP03.shape(), kLayout88STES.shape(),  kLayout88STITNF.shape()};
}

}  // namespace sintegra
