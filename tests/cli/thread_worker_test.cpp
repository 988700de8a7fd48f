#include "cli/terminal/thread_worker.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombrix::cli {
namespace {

// An error on the worker's thread would abort the program; it reaches the command instead,
// whose caller ends it with a message and its own exit code.
TEST(ThreadWorker, WhatEscapesTheWorkIsThrownAgainWhereItIsJoined) {
  ThreadWorkerStarter worker([](UpdateJob) { throw std::runtime_error("out of memory"); });
  worker.HandOver(UpdateJob{});
  ASSERT_TRUE(worker.StartWorker());
  EXPECT_THROW(worker.Join(), std::runtime_error);
  EXPECT_FALSE(worker.Join());  // once only
}

}  // namespace
}  // namespace ombrix::cli
