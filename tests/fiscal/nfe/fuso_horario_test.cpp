// The shop's own time: an instant of this machine's clock dated as the issuer's state's wall clock
// shows it, and a zoned date-time of a document moved to that wall clock, whatever zone the
// machine keeps.

#include <gtest/gtest.h>

#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/nfe/nfe.h"

namespace {

using fiscal::DataHoraFuso;
using fiscal::ZonaSistemaFixa;
using platform::DateTime;

TEST(FusoHorarioTest, AnInstantOfTheMachinesClockIsDatedAsTheIssuersStateShowsIt) {
  struct Caso {
    int maquina;  // minutes east of UTC of the machine's zone
    DateTime relogio;
    const char* uf;
    DateTime esperado;
    const char* fuso;
  };
  const Caso casos[] = {
      // 06:47:31 UTC.
      {0, {2026, 12, 14, 6, 47, 31}, "SP", {2026, 12, 14, 3, 47, 31}, "-03:00"},
      {0, {2026, 12, 14, 6, 47, 31}, "AM", {2026, 12, 14, 2, 47, 31}, "-04:00"},
      {0, {2026, 12, 14, 6, 47, 31}, "AC", {2026, 12, 14, 1, 47, 31}, "-05:00"},
      {0, {2026, 12, 14, 6, 47, 31}, "ms", {2026, 12, 14, 2, 47, 31}, "-04:00"},
      // A machine in Tokyo, just after midnight: still the evening before in São Paulo.
      {540, {2027, 1, 1, 0, 30, 0}, "SP", {2026, 12, 31, 12, 30, 0}, "-03:00"},
      // A machine already on Brasília time changes nothing.
      {-180, {2026, 12, 14, 3, 47, 31}, "RJ", {2026, 12, 14, 3, 47, 31}, "-03:00"},
      {-180, {2026, 12, 14, 3, 47, 31}, "RR", {2026, 12, 14, 2, 47, 31}, "-04:00"},
  };
  for (const Caso& c : casos) {
    const DataHoraFuso d = fiscal::nfe::DataHoraNaUF(c.relogio, c.uf, ZonaSistemaFixa(c.maquina));
    EXPECT_EQ(static_cast<const DateTime&>(d), c.esperado) << c.uf << " " << c.maquina;
    EXPECT_EQ(d.Fuso, c.fuso) << c.uf;
  }
}

TEST(FusoHorarioTest, ADocumentsZonedTimeIsShownOnTheIssuersWallClock) {
  using fiscal::nfe::HoraNaUF;
  // The authority's receipt at Brasília time, shown to a shop in Manaus.
  EXPECT_EQ(HoraNaUF(DataHoraFuso({2026, 12, 14, 3, 47, 31}, "-03:00"), "AM"), DateTime(2026, 12, 14, 2, 47, 31));
  EXPECT_EQ(HoraNaUF(DataHoraFuso({2026, 12, 14, 3, 47, 31}, "-03:00"), "SP"), DateTime(2026, 12, 14, 3, 47, 31));
  EXPECT_EQ(HoraNaUF(DataHoraFuso({2026, 12, 14, 6, 47, 31}, "Z"), "SP"), DateTime(2026, 12, 14, 3, 47, 31));
  EXPECT_EQ(HoraNaUF(DataHoraFuso({2026, 12, 31, 23, 0, 0}, "-04:00"), "RJ"), DateTime(2027, 1, 1, 0, 0, 0));
  // An empty date-time stays empty; one without an offset, or whose offset is none, is the wall
  // clock already.
  EXPECT_TRUE(HoraNaUF(DataHoraFuso(), "AC").isNull());
  EXPECT_EQ(HoraNaUF(DataHoraFuso(DateTime(2026, 12, 14, 3, 0, 0)), "AM"), DateTime(2026, 12, 14, 3, 0, 0));
  EXPECT_EQ(HoraNaUF(DataHoraFuso({2026, 12, 14, 3, 0, 0}, "xx"), "AM"), DateTime(2026, 12, 14, 3, 0, 0));
}

TEST(FusoHorarioTest, TheIssuersStateIsItsAddressesElseTheOneOfItsStateCode) {
  fiscal::nfe::NFe n;
  n.Ide.cUF = 13;
  EXPECT_EQ(fiscal::nfe::UFDoEmitente(n), "AM");
  n.Emit.EnderEmit.UF = "ac";
  EXPECT_EQ(fiscal::nfe::UFDoEmitente(n), "AC");
}

}  // namespace
