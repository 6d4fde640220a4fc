#pragma once
// The UTC offset of a Brazilian state, as the zoned date-times of the fiscal layouts write it
// ("-03:00"). Brazil keeps no daylight-saving time since 2019 (Decree 9.772/2019), so each state has
// one offset: -05:00 in Acre, -04:00 in Amazonas, Mato Grosso, Mato Grosso do Sul, Rondônia and
// Roraima, -03:00 everywhere else (Brasília time, also the answer for an unknown state).

#include <string>
#include <string_view>

#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/vocabulary/zona_sistema.h"
#include "platform/datetime.h"

namespace fiscal::nfe {

class NFe;

std::string FusoHorarioUF(std::string_view UF, const platform::DateTime& momento);
std::string FusoHorarioCUF(int cUF, const platform::DateTime& momento);
// "yyyy-mm-ddThh:nn:ss" followed by the state's offset (25 characters).
std::string DataHoraComFuso(const platform::DateTime& momento, std::string_view UF);

// The instant `local` of this machine's clock (its wall-clock time in the machine's own zone) as
// the wall clock of the offset `fuso` ("-04:00") shows it, carrying that offset.
DataHoraFuso DataHoraNoFuso(const platform::DateTime& local, std::string_view fuso,
                            const ZonaSistema& zona = ZonaSistema::Local());
// The same at the state's offset: a shop in Manaus whose server runs on UTC still dates its notes
// 10:00-04:00 at 14:00 UTC.
DataHoraFuso DataHoraNaUF(const platform::DateTime& local, std::string_view UF,
                          const ZonaSistema& zona = ZonaSistema::Local());

// A zoned date-time moved to the wall clock of the offset `fuso`. One without its offset (set by
// the program, never written or read) is taken as that wall-clock time already, and so is one
// whose offset is not one; an empty date-time stays empty.
platform::DateTime HoraNoFuso(const DataHoraFuso& dataHora, std::string_view fuso);
// The same at the state's offset.
platform::DateTime HoraNaUF(const DataHoraFuso& dataHora, std::string_view UF);

// The issuer's state of a note: its address's UF, else the one of its cUF.
std::string UFDoEmitente(const NFe& nota);
// A date-time of the note (emission, exit, the authority's receipt) as the issuer's wall clock
// shows it, which is what the printed documents show whatever zone this machine keeps.
platform::DateTime HoraDoEmitente(const NFe& nota, const DataHoraFuso& dataHora);

}  // namespace fiscal::nfe
