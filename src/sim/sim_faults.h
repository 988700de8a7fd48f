#pragma once
// The scripted faults of one controller and their counting.
#include <vector>

#include "device/reports.h"
#include "sim/sim_controller.h"

namespace ombrix::sim {

class FaultScript {
 public:
  void Add(const Fault& fault) { m_faults.push_back({fault, 0}); }
  void Clear() { m_faults.clear(); }

  // Counts `report` against every fault of the given stage that matches it and returns those
  // whose turn it is. Stage Write holds only WriteStaysPending (decided when the host writes);
  // stage Receive holds every other kind (decided when the boot loader takes the report).
  enum class Stage { Write, Receive };
  std::vector<Fault> Fire(const Report& report, Stage stage);

 private:
  struct Scripted {
    Fault fault;
    int seen;
  };
  std::vector<Scripted> m_faults;
};

}  // namespace ombrix::sim
