#pragma once
// Why a trace was refused, in the user's language.
#include <string>

#include "trace/trace_problem.h"

namespace ombrix::cli {

// One clause, to follow "ombrix-update: FILE: line N: ".
std::string TraceProblemText(const trace::TraceProblem& problem);

}  // namespace ombrix::cli
