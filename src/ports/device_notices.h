#pragma once
// What happens along the way of the device operations, as events: each try of an exchange that
// brought no answer (ExchangeNotices), and each command that failed where the product has
// always told the user at once (a box on the dialog, a line on the terminal). The operations
// return what happened as values all the same; these only let a front end show it as it goes.
// Called on the thread of the operation; each call returns when the front end is done with it,
// which is how the dialog's box holds a piece back until the user has closed it.
#include <cstdint>

#include "ports/exchange_result.h"
#include "ports/progress_sink.h"

namespace ombrix {

enum class FailedCommand : std::uint8_t {
  ProductIdQuery,  // GetDevicePid's exchange failed
  BlockCrc,        // CompareBlockCrc's exchange failed (never a CRC that differs)
  Erase,           // EraseFlash was not accepted
  WritePiece,      // a piece of WriteFirmware was not accepted; sent again unless it was the last attempt
  End,             // EndUpdate was not accepted: the update ends there
};

struct CommandFailure {
  FailedCommand command = FailedCommand::ProductIdQuery;
  std::uint32_t address = 0;  // BlockCrc, Erase: the block's flash address; WritePiece: the piece's
  int attempt = 0;            // WritePiece: the attempt that failed, from 1
  int attempts = 0;           // WritePiece: attempts allowed for one piece
  ExchangeResult exchange;    // how the command's exchange ended
};

class DeviceNotices : public ExchangeNotices {
 public:
  // A command failed (see FailedCommand). WritePiece: the piece goes out again only once this
  // has returned.
  virtual void OnCommandFailed(const CommandFailure& failure) = 0;
};

}  // namespace ombrix
