#pragma once
// The port's forwarding base, under the name the tests and benchmarks use for their stand-ins.
#include "ports/forwarding_backend.h"

namespace ombrix::testing {
using ombrix::ForwardingBackend;
}  // namespace ombrix::testing
