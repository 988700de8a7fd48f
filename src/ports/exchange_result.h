#pragma once
// How one exchange with the boot loader ended, as a value. The device operations return it,
// and the notices of the device port carry it, so a front end reads what happened instead of
// guessing it from what was shown.
#include <cstdint>

namespace ombrix {

enum class ExchangeEnd : std::uint8_t {
  Answered,   // an accepted answer arrived
  NoAnswer,   // every try's read waited its whole time without a report
  Refused,    // the boot loader kept answering our command with a non-zero status until the
              // resends ran out (`status` holds the last one)
  WrongCode,  // answers kept failing the tests otherwise (another command's echo, a foreign
              // report) until the resends ran out
  Gone,       // no device: an empty HidDevice (nothing sent), or its reads failed at once to the last try
};

struct ExchangeResult {
  ExchangeEnd kind = ExchangeEnd::Gone;
  int tries = 0;             // tries used, the one that was answered included; 0: nothing was sent
  std::uint16_t status = 0;  // Refused: the status word (offset 2) of the last refusal

  bool Answered() const { return kind == ExchangeEnd::Answered; }
};

}  // namespace ombrix
