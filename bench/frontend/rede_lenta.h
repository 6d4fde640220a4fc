#pragma once
// A slow network between the till and its server, inside the bench: a listener on the loopback that
// the till's connection goes through. Bytes pass untouched both ways (TLS included); a round trip
// is the client speaking again after the server spoke, and before its first bytes are passed on the
// relay waits the delay asked. It counts those round trips.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection_settings.h"

namespace benchfe {

class RedeLenta {
 public:
  // Relays to the server of `destino` (its host and port, or its socket), waiting `atrasoMs`
  // milliseconds at each round trip. Throws std::runtime_error when the listener cannot be made.
  RedeLenta(const platform::db::ConnectionSettings& destino, double atrasoMs);
  ~RedeLenta();
  RedeLenta(const RedeLenta&) = delete;
  RedeLenta& operator=(const RedeLenta&) = delete;

  // `destino` with the connection pointed at the relay (127.0.0.1 and the relay's port); the
  // account, the database and TLS as they were.
  platform::db::ConnectionSettings conexao() const;
  // The round trips relayed so far, on every connection.
  long long idasEVoltas() const { return idasEVoltas_.load(); }

 private:
  void aceitar();
  void retransmitir(int cliente, int servidor);
  int conectarAoServidor() const;

  platform::db::ConnectionSettings destino_;
  long long atrasoUs_;
  int escuta_ = -1;
  int porta_ = 0;
  int parar_[2] = {-1, -1};  // a pipe: written once to stop every thread
  std::atomic<long long> idasEVoltas_{0};
  std::thread aceitador_;
  std::mutex mutex_;
  std::vector<std::thread> pares_;
};

// The value of --atraso-rede: milliseconds from 0 to 100, digits with an optional decimal point;
// anything else is a wrong command line.
double atrasoDeRede(const std::string& texto);

}  // namespace benchfe
