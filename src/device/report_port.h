#pragma once
// The two report operations an exchange is made of, as a port: a front end that has its own
// names for them (the dialog's CHid) gives its own; everyone else the device's members
// (DeviceReports). The exchange decides the waits and what a result means; this only moves
// one report each way.
#include <chrono>
#include <memory>

#include "device/reports.h"
#include "ports/hid_backend.h"

namespace ombrix {

class ReportPort {
 public:
  virtual ~ReportPort() = default;

  // Writes one output report, waiting at most `wait`: Done when it ended in time (the write of
  // 1), otherwise TimedOut with the write still in flight handed to `pending`, or Gone.
  virtual IoStatus WriteReport(const HidDevice& device, const Report& report, std::chrono::milliseconds wait,
                               std::unique_ptr<PendingWrite>& pending) = 0;
  // Reads one input report into `report`, waiting at most `wait`: Done when one arrived (the
  // read of 1); on TimedOut the read has been cancelled and has ended; Gone.
  virtual IoStatus ReadReport(const HidDevice& device, Report& report, std::chrono::milliseconds wait) = 0;

 protected:
  ReportPort() = default;
  ReportPort(const ReportPort&) = default;
  ReportPort& operator=(const ReportPort&) = default;
};

// The device's own Write and Read. Keeps no state; safe on any thread.
ReportPort& DeviceReports();

}  // namespace ombrix
