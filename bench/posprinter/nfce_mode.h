#pragma once

namespace bench_posprinter {

// bench_posprinter nfce ...: the NFC-e receipt through the receipt-printer component.
int ModoNfce(int argc, char** argv);

}  // namespace bench_posprinter
